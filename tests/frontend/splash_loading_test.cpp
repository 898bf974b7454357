/*
 * Checks the timed screens of the game: the splash, the loading screen with its percentage and
 * typed tip, and the way back to the menu when a level cannot be opened. Each fixture writes small
 * scenes of its own, boots one and steps the engine, then reads the active scene, texts and
 * objects. Delays are mostly pinned from both sides, with one check just before the moment and one
 * just after. A component starts in the first frame after boot(), so tests that time something run
 * that frame first and count from there.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "frontend/loading_percentage.h"
#include "frontend/tip_typer.h"
#include "game_data/level_loader.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

class SplashTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The splash shares its scene with an inactive Environment and a Version text, so a test
        // can see both being changed by the splash alone.
        scene("splash",
              Json::array({object("Splash", Json::array({component(
                                                "splash", {{"environment", "@Environment"},
                                                           {"versiontxt", "@Version#Text"}})})),
                           object("Environment", Json::array(), false), textObject("Version")}));
        emptyScene("mainmenu");
        emptyScene("garage");
    }
};

// One simulated load time and the moment, counted from the splash's start, at which the menu
// should be active.
struct TakeoverCase {
    double loadSeconds;
    double takeoverAt;
};

TEST_F(SplashTest, TheMainMenuTakesOverAtFourSecondsOrWhenItsLoadEnds) {
    // The expected moment is the later of four seconds and the end of the load: a load of 2.5 s
    // still waits until 4.0, while one of 6.0 s holds the splash until 6.0.
    const TakeoverCase cases[] = {{0, 4.0}, {2.5, 4.0}, {6.0, 6.0}, {7.5, 7.5}};
    for (const auto& c : cases) {
        boot("splash", c.loadSeconds);
        engine->frame();  // the splash starts in this frame
        // Read after the first frame, since the splash's four seconds run from its own start and
        // not from boot().
        const double started = engine->realtimeSinceStartup();
        while (activeScene() != "mainmenu" && engine->realtimeSinceStartup() < 20) engine->frame();
        const double took = engine->realtimeSinceStartup() - started;
        // The switch lands in the scene phase of the first frame after the release and the load.
        EXPECT_GE(took, c.takeoverAt - 1e-6) << "load " << c.loadSeconds;
        // Two frames of slack, about 0.033 s, cover the frame that notices the release and the one
        // that switches scenes.
        EXPECT_LE(took, c.takeoverAt + 2.0 / 60.0) << "load " << c.loadSeconds;
    }
}

TEST_F(SplashTest, ShowsTheVersionAndKeepsTheEnvironmentFromOneSecondOn) {
    app->versionString = "1.2.3-test";
    boot("splash");
    engine->setTimeScale(0);  // the splash sets it back to 1
    engine->frame();
    EXPECT_EQ(engine->timeScale(), 1.0);
    EXPECT_EQ(comp<Text>("Version")->text, "1.2.3-test");
    // This stop at 0.95 s and the next at 1.05 s enclose the one-second mark.
    runFor(0.95);
    EXPECT_FALSE(active("Environment"));
    runFor(0.1);
    EXPECT_TRUE(active("Environment"));
    runFor(3.5);
    ASSERT_EQ(activeScene(), "mainmenu");
    EXPECT_TRUE(active("Environment"));
    // Splash went away with its scene while Environment, from the same scene, lived on. The load
    // of the garage then shows that it outlasts later switches as well.
    EXPECT_FALSE(obj("Splash"));
    engine->scenes().load("garage");
    engine->frame();
    EXPECT_EQ(activeScene(), "garage");
    EXPECT_TRUE(active("Environment"));
}

TEST_F(SplashTest, AnEmptyEnvironmentIsSkipped) {
    // Replaces the scene from SetUp with a splash that has no fields set, so neither the
    // environment nor the version text refers to anything.
    scene("splash", Json::array({object("Splash", Json::array({component("splash")}))}));
    boot("splash");
    runFor(4.2);
    EXPECT_EQ(activeScene(), "mainmenu");
}

class LoaderTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene("loading",
              Json::array({object("Loader", Json::array({component("loadingscript")}))}));
        // The loader's targets exist as empty scenes, so a switch can succeed without loading a
        // real level.
        for (int i = 1; i <= 8; ++i) emptyScene("scene" + std::to_string(i));
    }
};

// A level number as the player's progress counts it, and the scene that hosts it; the two numbers
// often differ, as with level 10 in scene5.
struct LoaderCase {
    int level;
    const char* scene;
};

TEST_F(LoaderTest, OneSecondAfterStartingItOpensTheLevelsScene) {
    const LoaderCase cases[] = {{10, "scene5"}, {1, "scene1"},  {13, "scene2"}, {9, "scene6"},
                                {14, "scene6"}, {20, "scene8"}, {7, "scene7"}};
    for (const auto& c : cases) {
        boot("loading");
        // This is a static member, shared by all the engines a test boots, so each round sets it
        // anew, and does so before the frame in which the loader starts.
        LevelLoader::scene = c.level;
        engine->frame();  // the loader starts
        runFor(0.95);
        EXPECT_EQ(activeScene(), "loading") << c.level;
        // Brings the total to one second plus two frames, room for the switch to take effect.
        runFor(0.05 + 2.0 / 60.0);
        EXPECT_EQ(activeScene(), c.scene) << c.level;
    }
}

TEST_F(LoaderTest, ALevelNumberOutsideTheCatalogueOpensNothing) {
    // 0 and 21 lie just outside the two ends of the catalogue, whose level 20 is covered above.
    // Three seconds are well past the one-second delay, so a late switch would show.
    for (int level : {0, 21, -1}) {
        boot("loading");
        LevelLoader::scene = level;
        runFor(3);
        EXPECT_EQ(activeScene(), "loading") << level;
    }
}

// A level whose scene file is broken: the player is told and gets back to the main menu, by the
// timeout or at once with a key, a click or a touch.
class BrokenLevelTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene("loading",
              Json::array({object("Loader", Json::array({component(
                                                "loadingscript", {{"title", "@Title#Text"},
                                                                  {"counter", "@Counter"},
                                                                  {"message", "@Message#Text"}})})),
                           textObject("Title", "LOADING"), textObject("Counter", "0"),
                           object("Message", Json::array({component("Text")}), false)}));
        emptyScene("mainmenu");
        // The scene is set up whole first and its file overwritten afterwards; in the other order
        // the broken text would be lost.
        emptyScene("scene1");
        // Level 1's scene: cut off half-way, as a failed copy would leave it.
        std::ofstream(assets / "scenes" / "scene1.json") << R"({"objects": [{"id": "Car", "name)";
    }
};

TEST_F(BrokenLevelTest, ThePlayerIsToldAndGetsBackToTheMenu) {
    // Each case is one way out of the failure screen. For the key and the click, `back` is also
    // how long the test waits before acting, so the return is expected at once after the input.
    const struct {
        const char* how;
        std::function<void(ScriptedInput&)> act;  // null: wait for the timeout
        double back;                              // seconds after the failure
    } cases[] = {
        {"waits", nullptr, LevelLoader::kBackToMenuAfter},
        {"presses a key", [](ScriptedInput& in) { in.pressOnce("space"); }, 1.0},
        {"clicks",
         [](ScriptedInput& in) {
             in.setPointer({640, 360}, true);
         },
         1.0},
    };
    for (const auto& k : cases) {
        boot("loading");
        LevelLoader::scene = 1;
        engine->frame();  // the loader starts
        runFor(1.0 + 2.0 / 60.0);
        ASSERT_EQ(activeScene(), "loading") << k.how << ": the broken scene did not replace it";
        EXPECT_EQ(comp<Text>("Title")->text, "CANNOT LOAD LEVEL 1") << k.how;
        EXPECT_FALSE(active("Counter")) << k.how;
        ASSERT_TRUE(active("Message")) << k.how;
        EXPECT_NE(comp<Text>("Message")->text.find("Back to the menu in"), std::string::npos)
            << comp<Text>("Message")->text;
        // The failure itself came up to two frames earlier than this reading, which is why the
        // check on the return allows three frames either way.
        const double failedAt = engine->realtimeSinceStartup();
        if (k.act) {
            runFor(k.back);
            // Nothing has been pressed yet, so leaving now would mean the screen closed on its own
            // before the timeout.
            EXPECT_EQ(activeScene(), "loading") << k.how << ": not before the player acts";
            k.act(*input);
        }
        // The ten-second limit ends the loop when the menu never comes, so the test fails instead
        // of hanging.
        while (activeScene() == "loading" && engine->realtimeSinceStartup() < failedAt + 10)
            engine->frame();
        EXPECT_EQ(activeScene(), "mainmenu") << k.how;
        EXPECT_NEAR(engine->realtimeSinceStartup() - failedAt, k.back, 3.0 / 60.0) << k.how;
        // The click case leaves the pointer held down; it is released here.
        input->setPointer({640, 360}, false);
        const auto lines = logTexts();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.find("level 1 cannot be opened") != std::string::npos;
                                }),
                  1)
            << k.how;
        // Each round expects exactly one log line about the level, so lines from this round must
        // not count in the next.
        logs->clear();
    }
}

// The game's own loading screen, with the same broken level: its title and message say so.
TEST_F(BrokenLevelTest, TheGamesLoadingScreenShowsTheFailure) {
    // The real loading.json takes the place of the small one from SetUp, while scene1 stays
    // broken. Its objects have other names, hence LoadingTitle and LoadError below.
    fs::copy_file(fs::path(QV_SOURCE_ASSETS) / "scenes" / "loading.json",
                  assets / "scenes" / "loading.json", fs::copy_options::overwrite_existing);
    boot("loading");
    LevelLoader::scene = 1;
    engine->frame();
    EXPECT_EQ(comp<Text>("LoadingTitle")->text, "LOADING");
    EXPECT_FALSE(active("LoadError"));
    runFor(1.0 + 2.0 / 60.0);
    ASSERT_EQ(activeScene(), "loading");
    EXPECT_EQ(comp<Text>("LoadingTitle")->text, "CANNOT LOAD LEVEL 1");
    EXPECT_FALSE(active("Counter"));
    EXPECT_TRUE(active("LoadError"));
    EXPECT_EQ(comp<Text>("LoadError")->text,
              "The level's file is damaged. Back to the menu in 5 s, or tap or press any key.");
}

class CounterTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The scene sets timeOfEach to 42, a value the counter must discard when it starts.
        scene("loading",
              Json::array(
                  {object("Counter", Json::array({component(
                                         "LoadingPercentage",
                                         {{"timeOfEach", 42.0}, {"levelTime", "@Shown#Text"}})})),
                   textObject("Shown", "")}));
    }
    // std::stoi throws on the empty text the scene begins with, so call this only after a frame
    // has run.
    int shown() { return std::stoi(comp<Text>("Shown")->text); }
};

TEST_F(CounterTest, StartsAtZeroAndNeverShowsMoreThan99) {
    for (double scale : {1.0, 0.4, 10.0}) {
        boot("loading");
        engine->frame();
        EXPECT_EQ(comp<Text>("Shown")->text, "0");  // 0.05 rounded, whatever the scene held
        engine->setTimeScale(scale);
        int last = 0;
        // At 0.05 a frame the count needs about 1980 frames to reach 99, so at scale 1 some 4000
        // more press against the limit.
        for (int i = 0; i < 6000; ++i) {
            engine->frame();
            const int n = shown();
            ASSERT_LE(n, 99) << "scale " << scale;
            ASSERT_GE(n, last) << "scale " << scale;
            last = n;
        }
        EXPECT_EQ(last, 99) << "scale " << scale;
    }
}

TEST_F(CounterTest, GrowsAFixedStepPerFrameAndStandsStillAtTimeScaleZero) {
    boot("loading");
    engine->runFrames(200);  // 200 * 0.05 = 10
    EXPECT_EQ(shown(), 10);
    engine->setTimeScale(0);
    engine->runFrames(100);
    EXPECT_EQ(shown(), 10);
    const float stopped = comp<LoadingPercentage>("Counter")->timeOfEach;
    engine->setTimeScale(1);
    // Without a limit, 2000 more steps of 0.05 would carry the count from 10 to 110. The last step
    // may pass 99 by a fraction, so the raw value is allowed up to 99.1.
    engine->runFrames(2000);
    EXPECT_GT(comp<LoadingPercentage>("Counter")->timeOfEach, 99.0f);
    EXPECT_LT(comp<LoadingPercentage>("Counter")->timeOfEach, 99.1f);
    EXPECT_GT(comp<LoadingPercentage>("Counter")->timeOfEach, stopped);
}

class TipTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Json info = textObject("Info", "TIP: ", "Panel");
        // Info begins inactive so that the test can see the typer switch it on.
        info["active"] = false;
        scene("loading",
              Json::array({object("Panel"), info,
                           object("Typer", Json::array({component(
                                               "text1", {{"InfoText", "@Info#Text"},
                                                         {"instructionpanel", "@Panel"}})}))}));
    }
    const std::string& typed() { return comp<Text>("Info")->text; }
};

struct WordCase {
    int position;  // 1-based, as a reader counts
    const char* word;
};

TEST_F(TipTest, SplitsTheTipIntoThirtySixWordsWithTheirPunctuation) {
    boot("loading");
    // Read without running a frame: the words are there before the typing routine starts.
    const auto& words = comp<TipTyper>("Typer")->words();
    ASSERT_EQ(words.size(), 36u);
    const WordCase cases[] = {
        {1, "Drifting"}, {15, "angle,"}, {20, "thrilling."}, {31, "manner,"}, {36, "location"}};
    for (const auto& c : cases) EXPECT_EQ(words[c.position - 1], c.word) << c.position;
}

TEST_F(TipTest, TypesTheWordsInCapitalsAfterFiveSecondsThenHidesThePanel) {
    boot("loading");
    engine->frame();  // the routine starts
    runFor(4.95);
    EXPECT_FALSE(active("Info"));
    EXPECT_EQ(typed(), "TIP: ");
    runFor(0.1);
    EXPECT_TRUE(active("Info"));
    EXPECT_EQ(typed(), "TIP: DRIFTING  ");
    // Words come 0.3 s apart, at 5.0, 5.3 and 5.6 s, so three are typed by 5.65 s. The 36th
    // follows at 5 + 35 * 0.3 = 15.5 s.
    runFor(0.6);
    EXPECT_EQ(typed(), "TIP: DRIFTING  IS  CAUSED  ");
    // Written as a difference of two times since the routine began: from 5.65 s to 15.45 s.
    runFor(15.45 - 5.65);
    EXPECT_EQ(typed().find("LOCATION"), std::string::npos);  // the last word comes at 15.5 s
    runFor(0.1);
    const std::string full = typed();
    EXPECT_NE(full.find("ANGLE,  IT"), std::string::npos);
    EXPECT_NE(full.find("THRILLING.  DRIFTING"), std::string::npos);
    // Ten characters are the eight letters of the word and the two spaces typed after each word.
    EXPECT_EQ(full.substr(full.size() - 10), "LOCATION  ");
    // Stops at 17.75 s; the panel must go within the next 0.1 s, about 2.3 s after the last word.
    runFor(17.75 - 15.55);
    EXPECT_TRUE(active("Panel"));
    runFor(0.1);
    EXPECT_FALSE(active("Panel"));
}

TEST(TipWords, SplitAndUpperCase) {
    EXPECT_EQ(splitAtSpaces("a, b."), (std::vector<std::string>{"a,", "b."}));
    // Each space splits, so two in a row leave an empty word between them.
    EXPECT_EQ(splitAtSpaces("a  b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(upperCase("slip angle, it"), "SLIP ANGLE, IT");
}

}  // namespace
}  // namespace qv
