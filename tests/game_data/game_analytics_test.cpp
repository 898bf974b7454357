/*
 * Checks that one GameAnalytics wrapper lives on through scene loads and that each of its
 * operations reaches the analytics client as the right event. The fixture writes two small scenes,
 * builds an engine and provides a recording client, which the tests then read back. The wrapper is
 * reached through the static GameAnalytics::live(), which is null until a scene holding one is
 * loaded, so a test loads "hub" first. The last test covers another static value, the level
 * number, which a new engine sets back to zero.
 */
#include "game_data/game_analytics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game_data/level_loader.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/analytics_client.h"
#include "register_all.h"
#include "support/test_assets.h"

namespace qv {
namespace {

// "Menu" stands only in this scene, so finding it or not tells which scene's objects are present.
constexpr const char* kHub =
    R"({"objects":[{"id":"a","name":"GameAnalytics","components":[{"type":"GameAnalytics"}]},
                   {"id":"m","name":"Menu"}]})";
constexpr const char* kOther = R"({"objects":[{"id":"x","name":"Other"}]})";

class GameAnalyticsTest : public ::testing::Test {
protected:
    // The client has to be in place before a test loads "hub", because the wrapper has sent its
    // first event by the end of the first frame.
    void SetUp() override {
        registerAllTypes();
        assets_.text("hub", kHub).text("other", kOther).activate();
        engine_ = std::make_unique<Engine>();
        engine_->provide<AnalyticsClient>(analytics_);
    }
    int liveWrappers() const { return int(engine_->findObjectsOfType<GameAnalytics>(true).size()); }

    test::TestAssets assets_{"analytics"};
    std::shared_ptr<RecordingAnalyticsClient> analytics_ =
        std::make_shared<RecordingAnalyticsClient>();
    // Declared last and so destroyed first, while the assets and the client still exist.
    std::unique_ptr<Engine> engine_;
};

TEST_F(GameAnalyticsTest, FirstWrapperSurvivesLoadsAndLaterCopiesRemoveThemselves) {
    EXPECT_EQ(GameAnalytics::live(), nullptr);
    ASSERT_TRUE(engine_->scenes().loadNow("hub"));
    GameAnalytics* first = GameAnalytics::live();
    ASSERT_NE(first, nullptr);
    engine_->frame();
    EXPECT_EQ(analytics_->count("VC_8"), 1);

    // The list covers leaving the hub, coming back, and loading the hub over itself. Three of the
    // five loads bring a new copy of the wrapper, and each copy has to give way to the first.
    for (const char* scene : {"other", "hub", "hub", "other", "hub"}) {
        ASSERT_TRUE(engine_->scenes().load(scene));
        engine_->frame();
        EXPECT_EQ(engine_->scenes().activeSceneName(), scene);
        // The copy that came with the scene is gone within its own wake-up, not at frame end.
        EXPECT_EQ(liveWrappers(), 1) << scene;
        EXPECT_EQ(GameAnalytics::live(), first) << scene;
        // The two conditions must differ: in "other" Menu is missing and the right side is true,
        // in "hub" it is the other way round.
        EXPECT_NE(engine_->find("Menu") != nullptr, std::string(scene) == "other") << scene;
    }
    engine_->runFrames(3);
    EXPECT_EQ(analytics_->count("VC_8"), 1);
    // The three later hub copies have sent nothing at all, neither a second VC_8 nor another
    // event.
    EXPECT_EQ(analytics_->events().size(), 1u);
    EXPECT_TRUE(analytics_->events()[0].custom);
}

TEST_F(GameAnalyticsTest, EveryOperationSendsItsEventAndOnlyItsParameter) {
    ASSERT_TRUE(engine_->scenes().loadNow("hub"));
    engine_->frame();
    GameAnalytics& a = *GameAnalytics::live();
    using Param = std::optional<std::pair<std::string, int>>;
    // An empty param means the event must carry no parameter; a filled one must match in both key
    // and number.
    struct Case {
        std::function<void()> call;
        std::string name;
        bool custom;
        Param param;
    } cases[] = {
        {[&] { a.PlayGameEvent(); }, "Play", true, {}},
        {[&] { a.SelectedItemEvent("Car 3 \"red\""); }, "Car 3 \"red\"", true, {}},
        {[&] { a.ModeSelectionEvent("career"); }, "career", true, {}},
        {[&] { a.LevelStartEvent(7); }, "level_start", false, Param{{"level_index", 7}}},
        {[&] { a.LevelCompleteEvent(7); }, "level_complete", false, Param{{"level_index", 7}}},
        {[&] { a.LevelFailedEvent(7); }, "level_fail", false, Param{{"level_index", 7}}},
        // The level number goes out unchanged, without a range check.
        {[&] { a.LevelFailedEvent(0); }, "level_fail", false, Param{{"level_index", 0}}},
        {[&] { a.TutorialStartEvent(); }, "tutorial_start", false, {}},
        {[&] { a.TutorialSkipEvent(); }, "tutorial_skip", false, {}},
        {[&] { a.TutorialCompleteEvent(); }, "tutorial_complete", false, {}},
        {[&] { a.TutorialStepsEvent(3); }, "tutorial_step", false, Param{{"step_index", 3}}},
    };
    for (const Case& c : cases) {
        // Loading the hub has already recorded an event, so each case counts from the current
        // size, not from zero. Exactly one more must arrive, and the ASSERT stops the test before
        // back() could return an older event.
        const std::size_t before = analytics_->events().size();
        c.call();
        ASSERT_EQ(analytics_->events().size(), before + 1) << c.name;
        const auto& e = analytics_->events().back();
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.custom, c.custom) << c.name;
        EXPECT_EQ(e.param, c.param) << c.name;
    }
}

TEST_F(GameAnalyticsTest, NoClientMeansReportsAreDropped) {
    Engine bare;  // a fresh process: the slot is empty again, and no service is provided
    EXPECT_EQ(GameAnalytics::live(), nullptr);
    ASSERT_TRUE(bare.scenes().loadNow("hub"));
    bare.frame();
    ASSERT_NE(GameAnalytics::live(), nullptr);
    GameAnalytics::live()->LevelCompleteEvent(1);
    // The recording client was provided to the fixture's engine, not to this one, so an event here
    // would mean that reports cross from one engine to another.
    EXPECT_TRUE(analytics_->events().empty());
}

TEST(LevelNumberSlot, ZeroAtEveryProcessStart) {
    registerAllTypes();
    // The level number is static and outlives any engine; 14 stands for a value left by an earlier
    // run, which building an engine must clear.
    LevelLoader::scene = 14;
    Engine e;
    EXPECT_EQ(LevelLoader::scene, 0);
}

}  // namespace
}  // namespace qv
