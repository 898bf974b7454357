/*
 * Checks which web addresses are accepted, how an accepted one is handed to an outside program,
 * and what the desktop and recording services report. The opener tests put a small shell script in
 * the program's place; it writes down the arguments it got, and the test waits for that file.
 * Refusals and failed starts are judged by the return value and by log lines caught in a sink that
 * is attached for the length of each test. The remaining tests start no program and look only at
 * returned values, recorded calls and the log.
 */
#include "platform/services/app_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/log.h"
#include "platform/services/display_ads.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct AddressCase {
    const char* address;
    bool accepted;
};

TEST(WebAddress, OnlyHttpAndHttpsWithAHostAreAccepted) {
    // The scheme is matched without regard to case and must be http or https, followed by "//" and
    // a host that is not empty. A space or line break refuses the whole address, and so does
    // anything in front of the scheme.
    const AddressCase cases[] = {
        {"https://play.example.com/store/apps/details?id=com.x", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"https://example.com/a?b=1&c=$(touch${IFS}x);rm",
         true},  // harmless: never reaches a shell
        {"", false},
        {"example.com", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=com.x", false},
        {"http://", false},
        {"https:///path", false},
        {"http:/example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com\n--help", false},
        {"-https://example.com", false},
        {" https://example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWebAddress(c.address), c.accepted) << c.address;
}

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name together keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("qv_opener_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        opener = dir / "opener";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" +
                                     (dir / "out.tmp").string() + "\"\nmv \"" +
                                     (dir / "out.tmp").string() + "\" \"" + (dir / "out").string() +
                                     "\"\n";
        ::chmod(opener.c_str(), 0755);
        log::addSink(capture);
    }
    void TearDown() override {
        log::removeSink(capture);
        fs::remove_all(dir);
    }
    // The opener may still be running when openURL returns, so this looks for the file every 10
    // ms, up to 400 times, about 4 seconds. If it never appears the result is an empty string, and
    // the caller's comparison fails instead of hanging.
    std::string waitForOutput() {
        for (int i = 0; i < 400 && !fs::exists(dir / "out"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir / "out");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir, opener;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
};

TEST_F(OpenerTest, TheAddressReachesTheOpenerAsOneUntouchedArgument) {
    DesktopAppServices app({.offline = false, .launchOpener = true, .opener = opener.string()});
    // A shell that saw this text would run the touch command and create `pwned`. Comparing the
    // count and the full text also catches an address that was split or altered on the way.
    const std::string address =
        "https://example.com/a?b=1&c=$(touch${IFS}" + (dir / "pwned").string() + ")`id`;echo";
    ASSERT_TRUE(app.openURL(address));
    EXPECT_EQ(waitForOutput(), "1|" + address);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(OpenerTest, ARefusedAddressIsLoggedAndStartsNothing) {
    DesktopAppServices app({.offline = false, .launchOpener = true, .opener = opener.string()});
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
    // There is no event to wait for when nothing should happen. The pause gives a script started
    // by mistake time to leave its file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(dir / "out"));
    ASSERT_EQ(capture->lines().size(), 1u);
    EXPECT_EQ(capture->lines()[0].level, LogLevel::Error);
}

TEST_F(OpenerTest, AMissingOpenerIsAnErrorNotACrash) {
    DesktopAppServices app(
        {.offline = false, .launchOpener = true, .opener = (dir / "no-such-opener").string()});
    // The address itself is fine, so the false here can only come from failing to start the
    // program. That failure has to be known before openURL returns.
    EXPECT_FALSE(app.openURL("https://example.com"));
    EXPECT_EQ(capture->lines().back().level, LogLevel::Error);
}

TEST(DesktopApp, OfflineForcesNotReachableAndVersionIsTheBuilds) {
    DesktopAppServices app({.offline = true, .launchOpener = false});
    // The offline option decides the answer alone, so the result is the same on a machine with a
    // working network.
    EXPECT_EQ(app.reachability(), NetworkReachability::NotReachable);
    EXPECT_FALSE(reachable(app.reachability()));
    EXPECT_EQ(app.version(), QV_VERSION);
    EXPECT_FALSE(app.quitRequested());
    // Quitting only raises a flag for the caller to look at. The process keeps running, as the
    // checks after it show.
    app.quit();
    EXPECT_TRUE(app.quitRequested());
    app.setScreenNeverSleeps(true);
    EXPECT_TRUE(app.screenNeverSleeps());
}

TEST(DesktopApp, HeadlessOpenLogsTheAddressInsteadOfStartingAProgram) {
    auto capture = std::make_shared<CaptureSink>();
    log::addSink(capture);
    DesktopAppServices app({.offline = false, .launchOpener = false});
    // With launching turned off, logging the address counts as success, so callers take the same
    // path as with a real opener.
    EXPECT_TRUE(app.openURL("https://example.com/x"));
    log::removeSink(capture);
    EXPECT_TRUE(capture->contains("would open https://example.com/x"));
}

TEST(RecordingApp, RecordsAcceptedAddressesOnly) {
    RecordingAppServices app;
    EXPECT_TRUE(app.openURL("https://a.example"));
    EXPECT_FALSE(app.openURL("mailto:x@example.com"));
    // The refused mailto address must leave no entry, so the list holds one item after two calls.
    EXPECT_EQ(app.opened, std::vector<std::string>{"https://a.example"});
}

TEST(DisplayAds, RecordingClientKeepsEachInitialisation) {
    RecordingDisplayAds ads;
    ads.initialize("app-1");
    EXPECT_EQ(ads.initializedWith, std::vector<std::string>{"app-1"});
    DesktopDisplayAds desktop;
    EXPECT_FALSE(desktop.initialized());
    desktop.initialize("app-1");
    EXPECT_TRUE(desktop.initialized());
}

}  // namespace
}  // namespace qv
