/*
 * Builds small scenes from JSON, boots the engine on them and drives the garage, the level
 * selection and the click sound by calling their handlers directly. A fixture's SetUp registers
 * the scene under test and, where handlers lead elsewhere, empty scenes to arrive in. A test then
 * boots, runs a frame so that start has run, and reads results from active objects, the store, the
 * log or recorded analytics. A scene change asked for by a handler happens in the next frame, so
 * tests step once before expecting it.
 */
#include "frontend/click_sound.h"
#include "frontend/garage.h"
#include "frontend/level_selection.h"
#include "game_data/level_loader.h"
#include "platform/audio/audio.h"
#include "platform/ui/animator.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

// Cars count from 1 and their info panels from 0, so car1 belongs with info0 and car6 with info5.
// The tests speak of positions 0 to 5, which match the panel numbers.
class GarageTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // A value starting with @ refers to another object of the scene by name, and the part
        // after # picks the component on it.
        Json fields{{"totalscore", "@Score#Text"}, {"next1", "@Next#Button"}};
        Json objs = Json::array();
        Json info = Json::array();
        for (int i = 1; i <= 6; ++i) {
            fields["car" + std::to_string(i)] = "@car" + std::to_string(i);
            objs.push_back(object("car" + std::to_string(i)));
            objs.push_back(object("info" + std::to_string(i - 1)));
            info.push_back("@info" + std::to_string(i - 1));
        }
        fields["carsinfo"] = info;
        objs.push_back(object("Garage", Json::array({component("garage", fields)})));
        objs.push_back(textObject("Score", "?"));
        // Next starts switched off so that finding it interactable later proves it was turned on.
        objs.push_back(
            object("Next", Json::array({component("Button", {{"interactable", false}})})));
        objs.push_back(object("Display", Json::array({component("carrorate_garage")})));
        scene("garage", objs);
        emptyScene("levelselection");
        emptyScene("mainmenu");
    }
    Garage& g() { return *comp<Garage>("Garage"); }
    // The one model and the one panel shown, as positions; -1 when not exactly one shows.
    int shownModel() {
        int found = -1;
        // The first hit stores its position, and a second turns the result into -2, where it
        // stays. With car2 and car4 active, found goes -1, 1, -2 and the caller gets -1.
        for (int i = 0; i < 6; ++i)
            if (active("car" + std::to_string(i + 1))) found = found == -1 ? i : -2;
        return found < -1 ? -1 : found;
    }
    int shownInfo() {
        int found = -1;
        for (int i = 0; i < 6; ++i)
            if (active("info" + std::to_string(i))) found = found == -1 ? i : -2;
        return found < -1 ? -1 : found;
    }
    int savedCar() { return engine->store().getInt("car"); }
};

TEST_F(GarageTest, FirstVisitShowsCarOneAndSavesIt) {
    presetStore = [](KeyValueStore& s) {
        // A stored car does not choose the first one shown: 5 goes in, yet position 0 appears and
        // 1 is written back.
        s.setInt("car", 5);
        s.setInt("SCORE", 7000);
    };
    boot("garage");
    engine->frame();
    EXPECT_EQ(shownModel(), 0);
    EXPECT_EQ(shownInfo(), 0);
    EXPECT_EQ(savedCar(), 1);
    EXPECT_TRUE(comp<Button>("Next")->interactable);
    EXPECT_EQ(comp<Text>("Score")->text, "7000");
    EXPECT_EQ(Garage::instance.get(), &g());
}

TEST_F(GarageTest, FiveNextPressesReachTheSixthCarAndASixthDoesNothing) {
    boot("garage");
    engine->frame();
    for (int i = 1; i <= 5; ++i) {
        g().onswitchcarnextfunction();
        engine->frame();
        EXPECT_EQ(shownModel(), i);
        EXPECT_EQ(shownInfo(), i);
        EXPECT_EQ(savedCar(), i + 1);
        EXPECT_TRUE(comp<Button>("Next")->interactable);
    }
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"Next Car1", "Next Car2", "Next Car3",
                                                    "Next Car4", "Next Car5"}));
    // At position 5 the press changes neither the counter nor the saved car and logs no line, so
    // the count stays at five.
    g().onswitchcarnextfunction();
    engine->frame();
    EXPECT_EQ(Garage::carcounter, 5);
    EXPECT_EQ(savedCar(), 6);
    EXPECT_EQ(logTexts().size(), 5u);
}

TEST_F(GarageTest, BackStopsAtTheFirstCar) {
    boot("garage");
    engine->frame();
    g().onswitchcarnextfunction();
    logs->clear();
    g().onswitchcarbackfunction();
    engine->frame();
    EXPECT_EQ(shownModel(), 0);
    EXPECT_EQ(logTexts(), std::vector<std::string>{"Back Car0"});
    g().onswitchcarbackfunction();
    engine->frame();
    EXPECT_EQ(Garage::carcounter, 0);
    EXPECT_EQ(logTexts().size(), 1u);
}

TEST_F(GarageTest, ReopeningShowsTheCarLastOnShow) {
    boot("garage");
    engine->frame();
    // Three presses within one frame all count: the position goes from 0 to 3, saved as 4.
    for (int i = 0; i < 3; ++i) g().onswitchcarnextfunction();
    engine->frame();  // the car on show is saved in the frame of the press
    g().next();
    engine->frame();
    ASSERT_EQ(activeScene(), "levelselection");
    EXPECT_EQ(savedCar(), 4);
    engine->scenes().load("garage");
    engine->frame();  // start writes 1, the same frame's step writes 4 again
    EXPECT_EQ(shownModel(), 3);
    EXPECT_EQ(shownInfo(), 3);
    EXPECT_EQ(savedCar(), 4);
    g().back();
    engine->frame();
    EXPECT_EQ(activeScene(), "mainmenu");
}

TEST_F(GarageTest, TheDisplayTurnsATenthOfADegreePerFrameWhateverTheTimeScale) {
    boot("garage");
    engine->frame();  // start does nothing to the display
    // The turn is counted in frames: 100 frames of 0.1 degree give 10 degrees even at scale 0. The
    // three rounds add up to about 30 degrees, so the angle does not wrap at 360 and a plain
    // difference is enough.
    for (double scale : {1.0, 0.0, 0.4}) {
        engine->setTimeScale(scale);
        const float before = obj("Display")->transform().localEulerAngles().y;
        engine->runFrames(100);
        EXPECT_NEAR(obj("Display")->transform().localEulerAngles().y - before, 10.0f, 0.01f)
            << scale;
    }
}

class LevelSelectionTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene(
            "levelselection",
            Json::array(
                {object("Select",
                        Json::array({component("levelselection",
                                               {{"levelselectionanimotor", "@Views#Animator"},
                                                {"rightarrow", "@Right#Button"},
                                                {"leftarrow", "@Left#Button"},
                                                {"totalscore", "@Score#Text"}})})),
                 object("Views",
                        Json::array({component("Animator", {{"parameters", {{"Arrow", false}}}})})),
                 object("Right", Json::array({component("Button")})),
                 object("Left", Json::array({component("Button", {{"interactable", false}})})),
                 textObject("Score", "?"),
                 object("Analytics", Json::array({component("GameAnalytics")}))}));
        emptyScene("loading");
        emptyScene("garage");
    }
    LevelSelection& ls() { return *comp<LevelSelection>("Select"); }
};

TEST_F(LevelSelectionTest, EveryLevelHandlerStoresItsNumberReportsAndOpensLoading) {
    for (int n = 1; n <= 20; ++n) {
        // A new recorder for each round keeps the count at one and makes the last event this
        // handler's own. The boot returns to the selection screen, which the round before left for
        // loading.
        analytics = std::make_shared<RecordingAnalyticsClient>();
        boot("levelselection");
        engine->frame();
        EXPECT_EQ(comp<Text>("Score")->text, "0");
        // The number is padded to two digits, so 3 looks up level03 and 12 looks up level12.
        const std::string handler = fmt::format("level{:02}", n);
        const MethodInfo* m = ls().typeInfo()->method(handler);
        ASSERT_TRUE(m) << handler;
        m->call(ls());
        EXPECT_EQ(LevelLoader::scene, n);
        ASSERT_EQ(analytics->count("level_start"), 1) << handler;
        const auto& e = analytics->events().back();
        EXPECT_EQ(e.param, std::make_optional(std::make_pair(std::string("level_index"), n)));
        EXPECT_EQ(activeScene(), "levelselection");  // switches only after the press
        engine->frame();
        EXPECT_EQ(activeScene(), "loading") << handler;
        EXPECT_EQ(LevelLoader::scene, n);
    }
}

TEST_F(LevelSelectionTest, ArrowsAlternateTheViewAndTheirInteractableFlags) {
    boot("levelselection");
    engine->frame();
    struct Step {
        void (LevelSelection::*press)();
        bool arrow, rightOn, leftOn;
    };
    // Repeating a press shows that each arrow sets its state and does not toggle it: the second
    // right press leaves true, false, true as it was.
    const Step steps[] = {{&LevelSelection::rightarrowfn, true, false, true},
                          {&LevelSelection::rightarrowfn, true, false, true},
                          {&LevelSelection::Leftarrowfn, false, true, false},
                          {&LevelSelection::Leftarrowfn, false, true, false},
                          {&LevelSelection::rightarrowfn, true, false, true}};
    for (const auto& s : steps) {
        (ls().*s.press)();
        EXPECT_EQ(comp<Animator>("Views")->getBool("Arrow"), s.arrow);
        EXPECT_EQ(comp<Button>("Right")->interactable, s.rightOn);
        EXPECT_EQ(comp<Button>("Left")->interactable, s.leftOn);
    }
    ls().back();
    engine->frame();
    EXPECT_EQ(activeScene(), "garage");
}

TEST_F(LevelSelectionTest, TheScoreShownIsTheOneSavedWhenTheScreenStarted) {
    presetStore = [](KeyValueStore& s) { s.setInt("SCORE", 15000); };
    boot("levelselection");
    engine->frame();
    // The text is filled from the store at start, so a later write leaves it at 15000.
    engine->store().setInt("SCORE", 20000);
    engine->runFrames(5);
    EXPECT_EQ(comp<Text>("Score")->text, "15000");
}

class ClickSoundTest : public GameFixture {};

TEST_F(ClickSoundTest, AClickPlaysTheSoundAsAOneShotOnItsOwnSource) {
    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(441, 0.5f);
    // The scene names the clip by this key, so it is registered before the boot that loads the
    // scene.
    Assets::put<AudioClip>("test_click", clip);
    scene("menu", Json::array({object(
                      "Play", Json::array({component("Button"),
                                           component("clicksound", {{"sound", "test_click"}})}))}));
    boot("menu");
    engine->frame();
    // The scene gives Play no AudioSource, so one found here was added at run time.
    auto* source = comp<AudioSource>("Play");
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->playOnAwake);
    // Two clicks must give two one-shots and no ordinary play on the same source.
    comp<Button>("Play")->click();
    comp<Button>("Play")->click();
    EXPECT_EQ(source->oneShotCount(), 2);
    EXPECT_EQ(source->playCount(), 0);
    EXPECT_EQ(source->clip.get(), clip.get());
}

}  // namespace
}  // namespace qv
