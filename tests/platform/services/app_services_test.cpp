/*
 * Checks what the desktop app services report about network, version, quitting and screen sleep,
 * and what a caller gets when it looks the services up through an engine. The lookup answers with
 * the object provided to the engine, or with an offline default if there is none. Two display ad
 * clients are checked for remembering that they were initialised.
 */
#include "platform/services/app_services.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/services/display_ads.h"

namespace qv {
namespace {

TEST(DesktopApp, OfflineForcesNotReachable) {
    DesktopAppServices app({.offline = true});
    EXPECT_EQ(app.reachability(), NetworkReachability::NotReachable);
    EXPECT_FALSE(reachable(app.reachability()));
}

TEST(DesktopApp, OnlineForcesALocalNetworkAndOfflineWins) {
    DesktopAppServices online({.offline = false, .online = true});
    EXPECT_EQ(online.reachability(), NetworkReachability::ViaLocalAreaNetwork);
    // With both flags set, offline takes precedence over online.
    DesktopAppServices both({.offline = true, .online = true});
    EXPECT_EQ(both.reachability(), NetworkReachability::NotReachable);
}

TEST(DesktopApp, VersionIsTheBuildsAndQuitIsRemembered) {
    DesktopAppServices app;
    EXPECT_EQ(app.version(), QV_VERSION);
    EXPECT_FALSE(app.quitRequested());
    app.quit();
    EXPECT_TRUE(app.quitRequested());
    app.setScreenNeverSleeps(true);
    EXPECT_TRUE(app.screenNeverSleeps());
}

TEST(Reachability, AnyMeansCounts) {
    EXPECT_FALSE(reachable(NetworkReachability::NotReachable));
    EXPECT_TRUE(reachable(NetworkReachability::ViaCarrierData));
    EXPECT_TRUE(reachable(NetworkReachability::ViaLocalAreaNetwork));
}

TEST(AppServicesLookup, AnEngineWithoutServicesAnswersOfflineAndTheBuildsVersion) {
    Engine engine;
    // Nothing has been provided yet, so callers still get a usable object and need no null check.
    EXPECT_EQ(appServices(engine).reachability(), NetworkReachability::NotReachable);
    EXPECT_EQ(appServices(engine).version(), QV_VERSION);
    auto app = std::make_shared<RecordingAppServices>();
    engine.provide<AppServices>(app);
    // Comparing addresses shows that the provided object itself is returned, and that it takes
    // over even after the default has been handed out.
    EXPECT_EQ(&appServices(engine), app.get());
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
