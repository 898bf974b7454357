/*
 * Checks a video ad client that plays its reel as objects in the engine's scene. A client is
 * initialised, becomes ready after a short load, shows a reel, answers through a callback and then
 * loads the next one. The tests move time on with runSeconds and frame, so they choose run times
 * just short of and just past each limit.
 */
#include "platform/services/sponsor_reel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/ui/button.h"
#include "register_all.h"

namespace qv {
namespace {

class SponsorReelTest : public ::testing::Test {
protected:
    void SetUp() override { registerAllTypes(); }
    // Gives nullopt when the reel has not answered within the given seconds.
    std::optional<VideoAdResult> showAndRun(SponsorReelVideoAdClient& ads, double seconds) {
        // Shared: a reel still running when this returns answers later.
        auto got = std::make_shared<std::optional<VideoAdResult>>();
        ads.show("rewardedVideo", [got](VideoAdResult r) { *got = r; });
        engine.runSeconds(seconds);
        return *got;
    }
    Engine engine;
};

TEST_F(SponsorReelTest, ReadyAShortLoadAfterInitialisation) {
    SponsorReelVideoAdClient ads(engine, {});
    EXPECT_FALSE(ads.isReady("rewardedVideo"));
    ads.initialize("123", true);
    // Initialising only starts the load; the placement becomes ready within the 1.05 s run below.
    EXPECT_FALSE(ads.isReady("rewardedVideo"));
    engine.runSeconds(1.05);
    EXPECT_TRUE(ads.isReady("rewardedVideo"));
    EXPECT_FALSE(ads.isReady("interstitial"));
}

TEST_F(SponsorReelTest, NotReadyAnswersFailedAtOnce) {
    SponsorReelVideoAdClient ads(engine, {});
    std::optional<VideoAdResult> got;
    ads.show("rewardedVideo", [&got](VideoAdResult r) { got = r; });
    // No frame has run since show, so the callback must have been called before show returned.
    EXPECT_EQ(got, VideoAdResult::Failed);
    EXPECT_FALSE(ads.showing());
}

struct ReelCase {
    std::optional<VideoAdResult> scripted;
    double runFor;
    std::optional<VideoAdResult> expected;
};

TEST_F(SponsorReelTest, TheReelAnswersWhenItEndsOrIsSkipped) {
    // Each time limit is bracketed: an unscripted reel is silent at 4.9 s and finished at 5.1 s, a
    // scripted skip is silent at 1.9 s and answered at 2.1 s. A scripted failure needs no running
    // time.
    const ReelCase cases[] = {{std::nullopt, 4.9, std::nullopt},
                              {std::nullopt, 5.1, VideoAdResult::Finished},
                              {VideoAdResult::Skipped, 1.9, std::nullopt},
                              {VideoAdResult::Skipped, 2.1, VideoAdResult::Skipped},
                              {VideoAdResult::Failed, 0.0, VideoAdResult::Failed}};
    for (const auto& c : cases) {
        SponsorReelVideoAdClient::Config cfg;
        cfg.scripted = c.scripted;
        SponsorReelVideoAdClient ads(engine, cfg);
        ads.initialize("123", true);
        engine.runSeconds(1.05);
        EXPECT_EQ(showAndRun(ads, c.runFor), c.expected) << c.runFor;
        engine.runSeconds(6);  // let any reel end before the next case
    }
}

TEST_F(SponsorReelTest, TheSkipButtonAppearsAfterTwoSecondsAndEndsTheReelSkipped) {
    SponsorReelVideoAdClient ads(engine, {});
    ads.initialize("123", true);
    engine.runSeconds(1.05);
    std::optional<VideoAdResult> got;
    ads.show("rewardedVideo", [&got](VideoAdResult r) { got = r; });
    engine.frame();
    // The button exists from the start of the reel but is inactive, so the lookup has to reach
    // inactive objects too.
    GameObject* skip = engine.find("SponsorReel/Cover/Skip", true);
    ASSERT_TRUE(skip);
    EXPECT_FALSE(skip->activeSelf());
    engine.setTimeScale(0);  // a paused level does not hold the reel
    engine.runSeconds(2.1);
    EXPECT_TRUE(skip->activeSelf());
    skip->getComponent<Button>()->click();
    // The answer arrives inside click(), with no frame in between.
    EXPECT_EQ(got, VideoAdResult::Skipped);
    EXPECT_FALSE(ads.isReady("rewardedVideo"));  // the next reel is loading
    // The time scale is still 0 here, so loading, like the reel itself, has to run on unscaled
    // time.
    engine.runSeconds(1.05);
    EXPECT_TRUE(ads.isReady("rewardedVideo"));
    engine.frame();
    EXPECT_FALSE(engine.find("SponsorReel", true));
}

}  // namespace
}  // namespace qv
