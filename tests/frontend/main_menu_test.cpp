/*
 * Boots the main menu scene and calls its handlers to check the timed change from loading panel to
 * menu, the saved score, sound, panels, web pages and rewarded videos. The scene comes from
 * menuSceneObjects, with an empty garage to leave for, and recorders for the browser, video and
 * analytics show what the menu asked of them. Saved values and replaced clients are set before
 * boot, and at least one frame runs before a handler is called. The test settles a video itself
 * through complete, so an outcome can arrive while the menu is open or after it is gone.
 */
#include "frontend/main_menu.h"

#include "game_data/build_settings.h"
#include "game_data/game_analytics.h"
#include "platform/audio/audio.h"
#include "platform/ui/graphic.h"
#include "services/ads_manager.h"
#include "support/menu_scene.h"
#include "support/notice_banner_object.h"

namespace qv {
namespace {

using namespace qv::testing;

class MainMenuTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene("mainmenu", menuSceneObjects());
        emptyScene("garage");
    }
    MainMenu& menu() { return *comp<MainMenu>("Menu"); }
    // Refers to the text inside the live component, so read it at once and do not keep it across a
    // scene change.
    const std::string& score() { return comp<Text>("Score")->text; }
    int savedScore() { return engine->store().getInt("SCORE"); }
    // Takes effect at the next boot, so call it first. The score is captured by value because the
    // function runs after this one has returned.
    void withScore(int s) {
        presetStore = [s](KeyValueStore& st) { st.setInt("SCORE", s); };
    }
};

TEST_F(MainMenuTest, TheMenuPanelReplacesTheLoadingPanelAfterThreeAndAHalfSeconds) {
    for (double entryScale : {1.0, 0.0}) {
        boot("mainmenu");
        engine->setTimeScale(entryScale);  // a paused level leaves 0 behind
        engine->frame();
        EXPECT_EQ(engine->timeScale(), 1.0);
        // The two waits close in on 3.5 seconds: after 3.45 the loading panel still shows, and 0.1
        // more brings the menu.
        runFor(3.45);
        EXPECT_TRUE(active("LoadingPanel"));
        EXPECT_FALSE(active("MenuPanel"));
        EXPECT_TRUE(active("Particles"));
        runFor(0.1);
        EXPECT_FALSE(active("LoadingPanel")) << entryScale;
        EXPECT_TRUE(active("MenuPanel")) << entryScale;
        EXPECT_FALSE(active("Particles")) << entryScale;
    }
}

TEST_F(MainMenuTest, StartHidesTheSoundIconsAndQuitPanelAndShowsTheSavedScore) {
    for (int saved : {0, 2500, 1234567}) {
        withScore(saved);
        boot("mainmenu");
        engine->frame();
        EXPECT_EQ(score(), std::to_string(saved));
        EXPECT_FALSE(active("SoundOf"));
        EXPECT_FALSE(active("SoundOn"));
        EXPECT_FALSE(active("QuitPanel"));
        EXPECT_EQ(MainMenu::instance.get(), &menu());
    }
}

TEST_F(MainMenuTest, AudioMutedThroughTheVolumePlaysAgainOnTheFirstFrame) {
    boot("mainmenu");
    // Sound can be silenced in two independent ways, by volume and by pause; the menu's first
    // frame resets only the volume.
    engine->audio().setListenerVolume(0);
    engine->audio().setPaused(true);
    engine->frame();
    EXPECT_EQ(engine->audio().listenerVolume(), 1.0f);
    EXPECT_TRUE(engine->audio().paused());  // the pause is the sound toggle's, left alone
}

TEST_F(MainMenuTest, SoundToggleSurvivesAReturnToTheMainMenu) {
    boot("mainmenu");
    engine->frame();
    menu().sound();
    EXPECT_TRUE(engine->audio().paused());
    EXPECT_TRUE(active("SoundOn"));
    EXPECT_FALSE(active("SoundOf"));
    // The pause belongs to the engine's audio and outlasts the scene, while soundtoggle and the
    // icons start afresh with the new menu. That is why the first press after the return pauses
    // again and only the second one resumes.
    engine->scenes().load("garage");
    engine->frame();
    EXPECT_TRUE(engine->audio().paused());
    engine->scenes().load("mainmenu");
    engine->runFrames(2);
    EXPECT_TRUE(engine->audio().paused());
    EXPECT_FALSE(active("SoundOn"));
    EXPECT_FALSE(active("SoundOf"));
    EXPECT_TRUE(menu().soundtoggle);
    menu().sound();  // the fresh toggle goes to "paused": audio stays paused
    EXPECT_TRUE(engine->audio().paused());
    EXPECT_TRUE(active("SoundOn"));
    menu().sound();
    EXPECT_FALSE(engine->audio().paused());
    EXPECT_TRUE(active("SoundOf"));
    EXPECT_FALSE(active("SoundOn"));
}

struct HandlerCase {
    const char* handler;
    bool particlesOff;
};

TEST_F(MainMenuTest, OnlySomeHandlersHideTheParticles) {
    const HandlerCase cases[] = {{"play", true},
                                 {"exit", true},
                                 {"RateUs", true},
                                 {"MoreGames", true},
                                 {"Cross", true},
                                 {"setting", true},
                                 {"CrossSetting", true},
                                 {"sound", false},
                                 {"PrivacyPolicy", false},
                                 {"no", false},
                                 {"WatchReWardedvideo", false},
                                 {"addRewardCoin", false},
                                 {"OffNoRewardPanel", false}};
    for (const auto& c : cases) {
        // Each case needs a fresh menu with its particles showing. One frame is far short of the
        // 3.5 seconds after which they go by themselves, so if they are hidden below, the handler
        // did it.
        boot("mainmenu");
        engine->frame();
        menu().typeInfo()->method(c.handler)->call(menu());
        EXPECT_EQ(!active("Particles"), c.particlesOff) << c.handler;
    }
}

TEST_F(MainMenuTest, PanelsOpenAndCloseThroughTheirHandlers) {
    boot("mainmenu");
    engine->frame();
    menu().Cross();
    EXPECT_TRUE(active("QuitPanel"));
    menu().no();
    EXPECT_FALSE(active("QuitPanel"));
    menu().setting();
    EXPECT_TRUE(active("SettingPanel"));
    menu().CrossSetting();
    EXPECT_FALSE(active("SettingPanel"));
}

TEST_F(MainMenuTest, WebPagesQuitAndPlay) {
    boot("mainmenu");
    engine->runFrames(2);
    menu().RateUs();
    menu().MoreGames();
    menu().PrivacyPolicy();
    EXPECT_EQ(opener->opened(),
              (std::vector<std::string>{std::string(build_settings::kStoreUrl),
                                        std::string(build_settings::kMakerStoreUrl),
                                        std::string(build_settings::kPrivacyUrl)}));
    // Here exit only raises a counter, so the same run can go on to play.
    menu().exit();
    EXPECT_EQ(app->quitCount, 1);
    menu().play();
    engine->frame();
    EXPECT_EQ(activeScene(), "garage");
}

// Where no browser can be started, a page button that did nothing would look broken: the
// banner says so and shows the address to copy, and goes again after its seconds.
TEST_F(MainMenuTest, WithoutABrowserThePageButtonsShowTheAddressToCopy) {
    // The usual menu gains a banner, here given 2 seconds, and a Notice object that starts hidden.
    Json objects = menuSceneObjects();
    for (Json o : {noticeBannerObject(2), object("Notice", Json::array(), false),
                   textObject("NoticeText", "", "Notice")})
        objects.push_back(o);
    scene("mainmenu", objects);
    struct Case {
        void (MainMenu::*press)();
        std::string_view address;
    } cases[] = {{&MainMenu::RateUs, build_settings::kStoreUrl},
                 {&MainMenu::MoreGames, build_settings::kMakerStoreUrl},
                 {&MainMenu::PrivacyPolicy, build_settings::kPrivacyUrl}};
    for (const Case& c : cases) {
        // With a browser the notice must stay hidden, which ties its appearance to the failed
        // opening alone.
        for (bool browser : {true, false}) {
            opener->browserPresent = browser;
            boot("mainmenu");
            engine->runFrames(2);
            (menu().*c.press)();
            engine->frame();
            EXPECT_EQ(active("Notice"), !browser) << c.address;
            if (browser) continue;
            const std::string& shown = comp<Text>("NoticeText")->text;
            EXPECT_NE(shown.find("NO WEB BROWSER"), std::string::npos) << shown;
            EXPECT_NE(shown.find(std::string(c.address)), std::string::npos) << shown;
            // 1.9 seconds stay inside the banner's 2, and another 0.2 makes 2.1, which is past
            // them.
            engine->runSeconds(1.9);
            EXPECT_TRUE(active("Notice"));
            engine->runSeconds(0.2);
            EXPECT_FALSE(active("Notice"));
        }
    }
}

TEST_F(MainMenuTest, OfflineTheRewardedVideoShowsThePanelAndCallsNothing) {
    // Being offline is enough to refuse: no show is requested, although a video is made ready
    // below.
    app->network = NetworkReachability::NotReachable;
    boot("mainmenu");
    engine->frame();
    video->initialize("x", true);  // even with a ready video
    menu().WatchReWardedvideo();
    EXPECT_TRUE(active("NoReward"));
    EXPECT_TRUE(video->shows().empty());
    EXPECT_EQ(savedScore(), 0);
    menu().OffNoRewardPanel();
    EXPECT_FALSE(active("NoReward"));
}

// What a video result must lead to from a score of 2500: 1000 more for a finished one, nothing for
// the others, and the panel with a logged error only for a failed one.
struct VideoCase {
    VideoAdResult result;
    int scoreAfter;
    bool panel;
    bool errorLine;
};

TEST_F(MainMenuTest, TheVideosOutcomeDecidesRewardAndPanel) {
    const VideoCase cases[] = {{VideoAdResult::Finished, 3500, false, false},
                               {VideoAdResult::Skipped, 2500, false, false},
                               {VideoAdResult::Failed, 2500, true, true}};
    for (const auto& c : cases) {
        withScore(2500);
        // A new recorder and a cleared log stop one result's request or error line from counting
        // in the next round.
        video = std::make_shared<RecordingVideoAdClient>();
        logs->clear();
        boot("mainmenu");
        engine->frame();
        menu().WatchReWardedvideo();
        ASSERT_EQ(video->shows(), std::vector<std::string>{"rewardedVideo"});
        ASSERT_TRUE(video->complete(c.result));
        engine->frame();
        EXPECT_EQ(savedScore(), c.scoreAfter);
        EXPECT_EQ(score(), std::to_string(c.scoreAfter));
        EXPECT_EQ(active("NoReward"), c.panel);
        EXPECT_EQ(logs->contains("Video failed to show."), c.errorLine);
    }
}

TEST_F(MainMenuTest, EachFinishedVideoAddsAThousand) {
    withScore(2500);
    boot("mainmenu");
    engine->frame();
    // No frame runs in between: the store and the text are both updated when the video completes,
    // giving 2500 + 2 * 1000 = 4500.
    for (int i = 0; i < 2; ++i) {
        menu().WatchReWardedvideo();
        video->complete(VideoAdResult::Finished);
    }
    EXPECT_EQ(savedScore(), 4500);
    EXPECT_EQ(score(), "4500");
}

TEST_F(MainMenuTest, AnOutcomeArrivingAfterTheMenuIsGoneIsDropped) {
    for (VideoAdResult r : {VideoAdResult::Finished, VideoAdResult::Failed}) {
        withScore(100);
        video = std::make_shared<RecordingVideoAdClient>();
        boot("mainmenu");
        engine->frame();
        menu().WatchReWardedvideo();
        engine->scenes().load("garage");
        engine->frame();
        // The instance reads as empty once the menu's scene has gone. The result is still
        // delivered, since complete returns true, but neither outcome may alter the saved 100.
        ASSERT_FALSE(MainMenu::instance);
        ASSERT_TRUE(video->complete(r));
        engine->frame();
        EXPECT_EQ(savedScore(), 100);
    }
}

TEST_F(MainMenuTest, PlayReportsAfterAskingForTheGarage) {
    // Registering mainmenu again replaces the scene from SetUp, adding an object that carries
    // GameAnalytics.
    scene("mainmenu", [] {
        Json o = menuSceneObjects();
        o.push_back(object("Analytics", Json::array({component("GameAnalytics")})));
        return o;
    }());
    boot("mainmenu");
    engine->frame();
    menu().play();
    // No frame has run since play, so both events were recorded during the call, VC_8 first and
    // then Play.
    ASSERT_EQ(analytics->events().size(), 2u);
    EXPECT_EQ(analytics->events()[0].name, "VC_8");
    EXPECT_EQ(analytics->events()[1].name, "Play");
    EXPECT_TRUE(analytics->events()[1].custom);
}

}  // namespace
}  // namespace qv
