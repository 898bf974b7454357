/*
 * Runs the ads manager against recording ad clients, with a network state and a log that the test
 * can set and read. A test boots a scene and runs one frame so that the manager has started, then
 * calls it and looks at what the clients recorded. Anything that start-up depends on, such as the
 * network state or a preset score, has to be set before boot(). Most checks count initialisations,
 * because the manager must start each service once however often it is asked or its scene is
 * reloaded.
 */
#include "services/ads_manager.h"

#include "frontend/main_menu.h"
#include "support/menu_scene.h"

namespace qv {
namespace {

using namespace qv::testing;

class AdsManagerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Test mode is switched on in the scene data, so a client that receives testMode true
        // shows that the component's field was loaded and passed on.
        scene("ads",
              Json::array({object(
                  "Ads", Json::array({component("Ads_Manager", {{"enableTestMode", true}})}))}));
        emptyScene("other");
    }
    // Goes through the manager's static instance, so it may be called only after a scene holding
    // the manager has started.
    AdsManager& ads() { return *AdsManager::Instance.get(); }
    int managers() { return static_cast<int>(engine->findObjectsOfType<AdsManager>(true).size()); }
};

TEST_F(AdsManagerTest, StartsBothServicesOnceWithANetwork) {
    boot("ads");
    engine->frame();
    EXPECT_TRUE(ads().isAdInitialized);
    EXPECT_EQ(displayAds->initializedWith, std::vector<std::string>{ads().appID});
    ASSERT_EQ(video->inits().size(), 1u);
    EXPECT_EQ(video->inits()[0].gameId, ads().videoAdID);
    EXPECT_TRUE(video->inits()[0].testMode);
    // The comparison with appID above would also hold if both were empty, so that is ruled out
    // here.
    EXPECT_FALSE(ads().appID.empty());
    EXPECT_TRUE(app->neverSleeps);
}

TEST_F(AdsManagerTest, ReloadingItsSceneLeavesOneManagerThatStillKeepsTheScreenAwake) {
    boot("ads");
    engine->frame();
    AdsManager* first = &ads();
    // Cleared by hand, so the true at the end can only come from a later copy of the manager
    // asking again.
    app->neverSleeps = false;
    // Both loads of "ads" bring in a second manager, which has to remove itself within one frame.
    // "other" has none, so it shows that the first manager outlives its own scene.
    for (const char* next : {"ads", "other", "ads"}) {
        engine->scenes().load(next);
        engine->frame();
        EXPECT_EQ(AdsManager::Instance.get(), first) << next;
        EXPECT_EQ(managers(), 1) << next;
    }
    EXPECT_TRUE(app->neverSleeps);
    EXPECT_EQ(app->sleepCalls, 3);  // the first copy and the two that removed themselves
    EXPECT_EQ(video->inits().size(), 1u);
    EXPECT_EQ(displayAds->initializedWith.size(), 1u);
}

TEST_F(AdsManagerTest, WithoutANetworkNothingStartsUntilReadinessIsAskedWithOneBack) {
    app->network = NetworkReachability::NotReachable;
    boot("ads");
    engine->frame();
    EXPECT_FALSE(ads().isAdInitialized);
    EXPECT_TRUE(video->inits().empty());
    EXPECT_FALSE(ads().isRewardedReady());  // still offline: starts nothing
    EXPECT_FALSE(ads().isAdInitialized);
    EXPECT_TRUE(displayAds->initializedWith.empty());
    app->network = NetworkReachability::ViaCarrierData;
    EXPECT_FALSE(ads().isRewardedReady());  // starts initialising, answers false
    EXPECT_TRUE(ads().isAdInitialized);
    EXPECT_EQ(video->inits().size(), 1u);
    EXPECT_TRUE(ads().isRewardedReady());  // now the service's own answer
    // Turning the client's answer round proves that the true above came from the service and was
    // not just a sign of being initialised.
    video->ready = false;
    EXPECT_FALSE(ads().isRewardedReady());
}

TEST_F(AdsManagerTest, CheckInitializationStartsOnceAndAnswersTrueAfterwards) {
    app->network = NetworkReachability::NotReachable;
    boot("ads");
    engine->frame();
    // The network is still unreachable, yet this call starts both services: unlike
    // isRewardedReady, it does not wait for a connection. The call that does the starting answers
    // false, and only the next one answers true.
    EXPECT_FALSE(ads().CheckInitialization());
    EXPECT_TRUE(ads().CheckInitialization());
    EXPECT_EQ(displayAds->initializedWith.size(), 1u);
    EXPECT_EQ(video->inits().size(), 1u);
}

TEST_F(AdsManagerTest, VideoInitialisationChecksItsIdSupportAndEarlierStart) {
    boot("ads");
    engine->frame();
    // Lines logged during boot are dropped so that the counts below cover only the call under
    // test.
    logs->clear();
    ads().InitVideoAds();  // already initialised
    EXPECT_EQ(video->inits().size(), 1u);
    ASSERT_EQ(logs->lines().size(), 1u);
    EXPECT_EQ(logs->lines()[0].level, LogLevel::Info);

    // A new client has no recorded starts, so the early exit for "already initialised" no longer
    // applies. The empty log after the next call shows that the manager asked this client, since
    // the old one would have caused an info line.
    auto fresh = std::make_shared<RecordingVideoAdClient>();
    fresh->supported = false;
    engine->provide<VideoAdClient>(fresh);
    logs->clear();
    ads().InitVideoAds();
    EXPECT_TRUE(fresh->inits().empty());
    EXPECT_TRUE(logs->lines().empty());

    fresh->supported = true;
    // The client is now supported and not yet started, which leaves the missing id as the only
    // reason to stop.
    ads().videoAdID.clear();
    ads().InitVideoAds();
    EXPECT_TRUE(fresh->inits().empty());
    ASSERT_EQ(logs->lines().size(), 1u);
    EXPECT_EQ(logs->lines()[0].level, LogLevel::Error);
}

TEST_F(AdsManagerTest, ShowingWhileNotReadyShowsNothingAndNeverCallsTheMenu) {
    scene("mainmenu", menuSceneObjects());
    // A score of 10 makes both a reward and a reset visible, since either would change the number.
    presetStore = [](KeyValueStore& s) { s.setInt("SCORE", 10); };
    boot("mainmenu");
    engine->frame();
    video->ready = false;
    ads().ShowRewardedVideoAd();
    EXPECT_TRUE(video->shows().empty());
    EXPECT_FALSE(active("NoReward"));
    EXPECT_EQ(engine->store().getInt("SCORE"), 10);
}

TEST_F(AdsManagerTest, AFinishedVideoRewardsExactlyOnce) {
    scene("mainmenu", menuSceneObjects());
    boot("mainmenu");
    engine->frame();
    ads().ShowRewardedVideoAd();
    video->complete(VideoAdResult::Finished);
    EXPECT_FALSE(video->complete(VideoAdResult::Finished));  // one show, one outcome
    // One reward brings the score to 1000; a second payment would show as a higher number.
    EXPECT_EQ(engine->store().getInt("SCORE"), 1000);
}

}  // namespace
}  // namespace qv
