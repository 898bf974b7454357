/*
 * Checks the video ad clients, the parser for their outcome names, and the rules for opening web
 * addresses. The desktop ad client answers a show with a configured outcome, while the recording
 * one keeps the callback until the test completes it. An address has to pass isOpenableUrl, and a
 * program to open it has to be present, before an opener reports success. The addresses built into
 * the game are held to the same rule.
 */
#include "platform/services/video_ad_client.h"

#include <gtest/gtest.h>

#include "game_data/build_settings.h"
#include "platform/services/url_opener.h"

namespace qv {
namespace {

TEST(DesktopVideoAd, ReadyOnlyOnceInitialisedAndReportsItsOutcome) {
    for (VideoAdResult outcome :
         {VideoAdResult::Finished, VideoAdResult::Skipped, VideoAdResult::Failed}) {
        DesktopVideoAdClient ads(outcome);
        EXPECT_TRUE(ads.isSupported());
        EXPECT_FALSE(ads.isInitialized());
        EXPECT_FALSE(ads.isReady("rewardedVideo"));
        std::vector<VideoAdResult> got;
        // Shown before initialize on purpose: the callback still runs, with Failed, so a caller is
        // not left waiting for an answer.
        ads.show("rewardedVideo", [&](VideoAdResult r) { got.push_back(r); });
        ads.initialize(std::string(build_settings::kVideoAdGameId), true);
        EXPECT_TRUE(ads.isReady("rewardedVideo"));
        EXPECT_EQ(ads.gameId(), build_settings::kVideoAdGameId);
        ads.show("rewardedVideo", [&](VideoAdResult r) { got.push_back(r); });
        // Before initialisation a show fails; after it the configured outcome comes back.
        EXPECT_EQ(got, (std::vector<VideoAdResult>{VideoAdResult::Failed, outcome}));
    }
}

TEST(RecordingVideoAd, HoldsShowsUntilCompleted) {
    RecordingVideoAdClient ads;
    ads.initialize("42", false);
    int finished = 0;
    ads.show("rewardedVideo", [&](VideoAdResult r) { finished += r == VideoAdResult::Finished; });
    // The show is held, so a test can look at the state between asking for an ad and getting its
    // result.
    EXPECT_EQ(ads.pendingShows(), 1u);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(ads.complete(VideoAdResult::Finished));
    EXPECT_EQ(finished, 1);
    // The single pending show was used up by the first complete, so there is nothing left to
    // answer and the call returns false.
    EXPECT_FALSE(ads.complete(VideoAdResult::Finished));
    EXPECT_EQ(ads.inits().size(), 1u);
    EXPECT_FALSE(ads.inits()[0].testMode);
}

TEST(VideoAdResultText, ParsesTheThreeOutcomesOnly) {
    struct Case {
        const char* text;
        bool ok;
        VideoAdResult result;
    } cases[] = {{"finished", true, VideoAdResult::Finished},
                 {"skipped", true, VideoAdResult::Skipped},
                 {"failed", true, VideoAdResult::Failed},
                 {"Finished", false, VideoAdResult::Finished},
                 {"", false, VideoAdResult::Finished}};
    for (const Case& c : cases) {
        VideoAdResult r = VideoAdResult::Finished;
        EXPECT_EQ(parseVideoAdResult(c.text, r), c.ok) << c.text;
        // The result is compared only when parsing succeeded; after a refusal the return value is
        // all that counts.
        if (c.ok) EXPECT_EQ(r, c.result) << c.text;
    }
}

TEST(UrlOpening, AcceptsOnlyHttpAndHttpsWithoutControlCharacters) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://quorvane.games/privacy.html", true},
                 {"http://example.org/a?b=c&d=e", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"ftp://example.org", false},
                 {"HTTPS//example.org", false},
                 {"https://example.org/\nrm -rf", false},
                 {"; xdg-open https://x", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
        RecordingUrlOpener rec;
        // The recording opener applies the same rule, so a refused address returns false and is
        // not recorded.
        EXPECT_EQ(rec.open(c.url), c.ok) << c.url;
        EXPECT_EQ(rec.opened().size(), c.ok ? 1u : 0u);
    }
}

// A desktop without xdg-utils: the open fails up front, so the game can say so on screen,
// instead of starting a child that dies in exec while the button seems to have worked.
TEST(UrlOpening, TheDesktopOpenerFailsWhenItsProgramIsNotOnPath) {
    struct Case {
        const char* program;
        // A bare name such as "sh" is searched for on PATH, while a name with a slash is taken as
        // a path to the program. An empty name is not found.
        bool found;
    } cases[] = {{"sh", true},
                 {"/bin/sh", true},
                 {"quorvane-no-such-opener", false},
                 {"/nonexistent/xdg-open", false},
                 {"", false}};
    for (const Case& c : cases) EXPECT_EQ(programOnPath(c.program), c.found) << c.program;
    DesktopUrlOpener missing("quorvane-no-such-opener");
    // The address itself is valid, so the missing program is the only reason for the failure.
    EXPECT_FALSE(missing.open("https://quorvane.games/privacy.html"));
    RecordingUrlOpener noBrowser;
    noBrowser.browserPresent = false;
    EXPECT_FALSE(noBrowser.open("https://quorvane.games/privacy.html"));
    // An open that fails for want of a browser is not recorded either.
    EXPECT_TRUE(noBrowser.opened().empty());
}

// An address that broke the rule would be refused only when a player pressed its button; checking
// the constants here finds it at test time.
TEST(BuildSettings, AddressesTheGameOpensAreOpenable) {
    EXPECT_TRUE(isOpenableUrl(std::string(build_settings::kStoreUrl)));
    EXPECT_TRUE(isOpenableUrl(std::string(build_settings::kMakerStoreUrl)));
    EXPECT_TRUE(isOpenableUrl(std::string(build_settings::kPrivacyUrl)));
    for (auto url : build_settings::kPromotedTitles) EXPECT_TRUE(isOpenableUrl(std::string(url)));
    EXPECT_FALSE(build_settings::kVideoAdGameId.empty());
}

}  // namespace
}  // namespace qv
