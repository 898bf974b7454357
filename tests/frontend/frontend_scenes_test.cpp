// The game's own five front-end scenes, driven through the UI as a player's taps reach them.
#include "app/runner.h"
#include "app/ui_install.h"
#include "frontend/garage.h"
#include "frontend/tip_typer.h"
#include "game_data/car_catalog.h"
#include "game_data/level_loader.h"
#include "level/course/car_body.h"
#include "platform/audio/audio.h"
#include "platform/services/user_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "support/game_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

// Runs the shipped scenes inside the test fixture. Tests move through them with tap and
// untilScene, and use canTap to ask whether a tap would land on a button.
class FrontendScenesTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Set after the base set-up so that the game's own assets are the root in force when the
        // scenes load. The settings file still goes under the fixture's own assets path.
        Assets::setRoot(QV_SOURCE_ASSETS);
    }
    void bootGame() {
        boot("splash");
        installUi(*engine);
        settings = std::make_shared<UserSettingsStore>((assets / "settings.json").string());
        engine->provide<UserSettingsStore>(settings);
    }
    // Clicks through the same hook the runner uses. A failed ASSERT in here leaves only this
    // helper, not the test, so the first error reported is the one to read; the same holds for
    // untilScene.
    void tap(const std::string& path) {
        std::string error;
        ASSERT_TRUE(runnerHooks().click(*engine, path, error)) << error;
        engine->frame();  // the tap is routed in this frame
    }
    // True only if the button is active, interactable and on the 1280x720 screen, and a hit test
    // at its centre reaches that very button. A panel lying over it therefore makes the answer
    // false even though the button itself is unchanged.
    bool canTap(const std::string& path) {
        GameObject* o = engine->find(path, true);
        if (!o || !o->activeInHierarchy()) return false;
        auto* b = o->getComponent<Button>();
        auto* rt = o->getComponent<RectTransform>();
        if (!b || !rt || !b->interactable) return false;
        // Layout is brought up to date first, since the centre read next depends on the current
        // rectangles.
        engine->system<UISystem>()->layout();
        const glm::vec2 c = rt->screenRect().center();
        if (c.x < 0 || c.y < 0 || c.x >= 1280 || c.y >= 720) return false;  // off the screen
        Component* reached = nullptr;
        // Only the component reported back matters. If nothing is hit it stays null and cannot
        // equal the button.
        engine->system<UISystem>()->handlerAt(c, &reached);
        return reached == b;
    }
    const std::string& textOf(const std::string& path) { return comp<Text>(path)->text; }
    // Steps frame by frame until the scene is active, and not at all if it already is. After 1200
    // frames it gives up and fails with the name of the scene it is stuck in.
    void untilScene(const std::string& name) {
        for (int i = 0; i < 1200 && activeScene() != name; ++i) engine->frame();
        ASSERT_EQ(activeScene(), name);
    }
    std::shared_ptr<UserSettingsStore> settings;
};

TEST_F(FrontendScenesTest, EachSceneParsesInBuildOrderAndRunsItsFirstFrames) {
    const char* order[] = {"splash", "mainmenu", "garage", "levelselection", "loading"};
    bootGame();
    for (int i = 0; i < 5; ++i) {
        // The position in the list above is the expected build index, from splash at 0 to loading
        // at 4.
        EXPECT_EQ(engine->scenes().buildIndexOf(order[i]), i);
        std::string error;
        // Parsed on its own before loading, so a broken scene file fails with the parser's message
        // and not just with a refused load.
        EXPECT_TRUE(parseSceneFile(engine->scenes().scenePath(order[i]), order[i], error)) << error;
        ASSERT_TRUE(engine->scenes().loadNow(order[i])) << order[i];
        engine->runFrames(3);
        EXPECT_EQ(activeScene(), order[i]);
    }
}

// A store whose file is locked, read-only or on a full disk.
class UnsavedStore : public MemoryStore {
public:
    // The one difference from the memory store: scores can still be read and written during the
    // run, but the store reports that they are not being kept.
    bool saving() const override { return false; }
};

TEST_F(FrontendScenesTest, TheMenuSaysWhenTheScoreIsNotBeingSaved) {
    const struct {
        bool saving;
        const char* caption;
    } cases[] = {{true, "TOTAL SCORE"}, {false, "TOTAL SCORE (NOT SAVED)"}};
    for (const auto& k : cases) {
        // Set before bootGame so that each case boots with its own kind of store. The return type
        // is spelled out because the two branches return different pointer types, which a lambda
        // cannot deduce.
        makeStore = [&k]() -> std::unique_ptr<KeyValueStore> {
            if (k.saving) return std::make_unique<MemoryStore>();
            return std::make_unique<UnsavedStore>();
        };
        bootGame();
        ASSERT_TRUE(engine->scenes().loadNow("mainmenu"));
        engine->frame();
        EXPECT_EQ(textOf("ScoreCaption"), k.caption);
    }
}

TEST_F(FrontendScenesTest, FromTheSplashThroughGarageAndLevelSelectionToTheLoadingScreen) {
    presetStore = [](KeyValueStore& s) { s.setInt("SCORE", 2500); };
    app->versionString = QV_VERSION;
    bootGame();
    engine->frame();
    EXPECT_EQ(textOf("Version"), QV_VERSION);
    untilScene("mainmenu");
    // The menu first comes up behind its loading panel, so Play exists but cannot be reached. The
    // 3.6 seconds below let that panel go; the other tests wait the same time before their first
    // tap.
    EXPECT_TRUE(active("LoadingPanel"));
    EXPECT_FALSE(canTap("MenuCanvas/MenuPanel/PlayButton"));
    runFor(3.6);
    EXPECT_EQ(textOf("TotalScore"), "2500");
    tap("MenuCanvas/MenuPanel/PlayButton");
    untilScene("garage");
    engine->frame();
    EXPECT_TRUE(active("car1"));
    EXPECT_EQ(textOf("TotalScore"), "2500");
    // The garage opens on car 1, so three steps to the right end on car 4.
    for (int i = 0; i < 3; ++i) tap("GarageCanvas/RightArrow");
    EXPECT_TRUE(active("car4"));
    EXPECT_TRUE(active("CarInfo4"));
    // The panel describes the catalogue's fourth car, the one a level then drives.
    EXPECT_EQ(textOf("CarInfo4Name"), upperCase(carSpec(4)->displayName));
    EXPECT_EQ(textOf("CarInfo4Blurb"), carSpec(4)->blurb);
    EXPECT_EQ(comp<CarBody>("car4")->style, carSpec(4)->style);
    // Checked before Next is tapped: the choice is stored while browsing, not on leaving the
    // garage.
    EXPECT_EQ(engine->store().getInt("car"), 4);
    tap("GarageCanvas/NextButton");
    untilScene("levelselection");
    engine->frame();
    EXPECT_FALSE(canTap("SelectCanvas/LeftArrow"));
    EXPECT_FALSE(canTap("SelectCanvas/View2/Level11"));  // still off screen
    tap("SelectCanvas/RightArrow");
    // The pages need time to change places after an arrow tap. Only then is level 11 on screen and
    // level 10 out of reach; the way back needs the same wait.
    runFor(0.5);
    EXPECT_TRUE(canTap("SelectCanvas/View2/Level11"));
    EXPECT_FALSE(canTap("SelectCanvas/View1/Level10"));
    tap("SelectCanvas/LeftArrow");
    runFor(0.5);
    tap("SelectCanvas/View1/Level10");
    untilScene("loading");
    // The chosen level is held in a static member, so it outlives the level selection scene and is
    // there for the loading screen.
    EXPECT_EQ(LevelLoader::scene, 10);
    engine->frame();
    EXPECT_EQ(textOf("Counter"), "0");
    EXPECT_FALSE(active("InfoText"));
    ASSERT_GE(analytics->events().size(), 3u);
    std::vector<std::string> names;
    for (auto& e : analytics->events()) names.push_back(e.name);
    // The whole list is compared, so the order counts and a fourth event would fail here although
    // the size check above lets it through.
    EXPECT_EQ(names, (std::vector<std::string>{"VC_8", "Play", "level_start"}));
}

TEST_F(FrontendScenesTest, GarageBackAndLevelSelectionBackLeadHome) {
    bootGame();
    untilScene("mainmenu");
    runFor(3.6);
    tap("MenuCanvas/MenuPanel/PlayButton");
    untilScene("garage");
    engine->frame();
    tap("GarageCanvas/NextButton");
    untilScene("levelselection");
    engine->frame();
    tap("SelectCanvas/BackButton");
    untilScene("garage");
    engine->frame();
    tap("GarageCanvas/BackButton");
    untilScene("mainmenu");
}

// One long run in which each part starts from the state the last one left. A panel left open would
// cover the buttons the next part taps, so every panel is closed again first.
TEST_F(FrontendScenesTest, MenuPanelsRewardedVideoAndSettings) {
    bootGame();
    untilScene("mainmenu");
    runFor(3.6);
    tap("MenuCanvas/MenuPanel/QuitButton");
    EXPECT_TRUE(active("QuitPanel"));
    EXPECT_TRUE(active("Ad1"));
    EXPECT_FALSE(active("Ad2"));
    EXPECT_TRUE(active("PromoButton1"));
    EXPECT_FALSE(canTap("MenuCanvas/MenuPanel/PlayButton"));  // the panel covers the menu
    tap("MenuCanvas/QuitPanel/QuitPanelBox/QuitNo");
    EXPECT_FALSE(active("QuitPanel"));

    tap("MenuCanvas/MenuPanel/RewardedButton");
    ASSERT_EQ(video->shows().size(), 1u);
    // The reward is paid when the video reports that it finished, not when it is shown. No score
    // was preset, so the total of 1000 is the reward alone.
    video->complete(VideoAdResult::Finished);
    engine->frame();
    EXPECT_EQ(textOf("TotalScore"), "1000");
    // With the network gone, the same button leads to the no-reward panel.
    app->network = NetworkReachability::NotReachable;
    tap("MenuCanvas/MenuPanel/RewardedButton");
    EXPECT_TRUE(active("NoRewardPanel"));
    tap("MenuCanvas/NoRewardPanel/NoRewardPanelBox/NoRewardOk");
    EXPECT_FALSE(active("NoRewardPanel"));

    tap("MenuCanvas/MenuPanel/SettingsButton");
    ASSERT_TRUE(active("SettingPanel"));
    engine->frame();
    EXPECT_EQ(textOf("VolumeValue"), "100%");
    // The first step down from full volume is one tenth, not all the way to silence.
    tap("MenuCanvas/SettingPanel/SettingPanelBox/Settings/VolumeDown");
    tap("MenuCanvas/SettingPanel/SettingPanelBox/Settings/SteeringUp");
    EXPECT_EQ(textOf("VolumeValue"), "90%");
    // Compared as floats with a small tolerance, because a step of one tenth down from 1 need not
    // give exactly the nearest float to 0.9.
    EXPECT_FLOAT_EQ(engine->audio().masterVolume(), 0.9f);
    EXPECT_EQ(textOf("SteeringValue"), "WHEEL");
    // A second store reads the file while the panel is still open, so each change must have been
    // saved when it was made and not on closing.
    UserSettingsStore reread((assets / "settings.json").string());
    EXPECT_FLOAT_EQ(reread.settings().masterVolume, 0.9f);
    EXPECT_EQ(reread.settings().steering, "wheel");
    tap("MenuCanvas/SettingPanel/SettingPanelBox/SettingClose");
    EXPECT_FALSE(active("SettingPanel"));

    tap("MenuCanvas/MenuPanel/SoundButton");
    // Stops the test if the button has no audio source, since the next line dereferences it.
    ASSERT_TRUE(comp<AudioSource>("SoundButton"));
    EXPECT_EQ(comp<AudioSource>("SoundButton")->oneShotCount(), 1);  // its click sound
    EXPECT_TRUE(engine->audio().paused());
    // SoundOn is the object showing while the audio is paused, so it goes with sound being off,
    // whatever its name suggests.
    EXPECT_TRUE(active("SoundOn"));
    tap("MenuCanvas/MenuPanel/ShareButton");
    EXPECT_EQ(bridge->started.size(), 1u);
}

}  // namespace
}  // namespace qv
