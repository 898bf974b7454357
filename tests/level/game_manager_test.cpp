/*
 * Drives the level controller through whole runs on a fixture scene: countdown, finish or failure,
 * panels, pause and restart. A test starts a level, moves scaled time on to a chosen moment, feeds
 * cars into the finish volume or presses a button, then reads active objects, store, log and
 * analytics. The cars are held until 4.2 s, so tests that need them free run past that first.
 * Starting a level gives a fresh store and analytics record, while a restart through the
 * controller keeps the store.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <map>

#include "game_data/build_settings.h"
#include "game_data/level_catalogue.h"
#include "game_data/level_records.h"
#include "level/level_fixture.h"
#include "platform/audio/audio.h"
#include "platform/core/reflection.h"
#include "platform/physics/terrain.h"
#include "platform/render/sky.h"
#include "platform/services/url_opener.h"
#include "platform/ui/graphic.h"

namespace qv::test {
namespace {

// One frame at 60 a second. Half of it as a tolerance pins an event to a single frame, since one
// frame early or late is already outside.
constexpr double kFrame = 1.0 / 60.0;
const std::array<const char*, 6> kCars{"car1", "car2", "car3", "car4", "car5", "car6"};
const std::array<const char*, 4> kOpponents{"ai1", "ai2", "ai3", "ai4"};

// Matches on the level_index parameter as well as the name, so an event sent with the wrong level,
// or with no parameter at all, counts as missing. The parameter is tested before it is read.
int countEvents(const RecordingAnalyticsClient& a, const std::string& name, int level) {
    int n = 0;
    for (const auto& e : a.events())
        n += e.name == name && e.param && e.param->first == "level_index" &&
             e.param->second == level;
    return n;
}

using GameManagerTest = LevelTest;

TEST_F(GameManagerTest, LevelStartSetsTheSceneUp) {
    startLevel(3, 4);
    ASSERT_EQ(ads_->inits().size(), 1u);
    EXPECT_EQ(ads_->inits()[0].gameId, build_settings::kVideoAdGameId);
    EXPECT_EQ(ads_->inits()[0].testMode, build_settings::kVideoAdTestMode);
    for (const char* n : {"three3", "two2", "one1", "go", "helicamera", "completepanel",
                          "failpanel", "pausepanel", "timerstop"})
        EXPECT_FALSE(active(n)) << n;
    EXPECT_EQ(obj("Terrain")->getComponent<Terrain>()->heightmapPixelError, 200);
    EXPECT_EQ(log_->count("0scoreeee"), 1);
    // All six garage cars are held, the five inactive ones too, so picking another vehicle number
    // needs no other set-up.
    for (const char* n : kCars) EXPECT_TRUE(body(n)->isKinematic()) << n;
    for (const char* n : kOpponents) EXPECT_TRUE(body(n)->isKinematic()) << n;
    for (const char* n : kCars) EXPECT_EQ(active(n), std::string(n) == "car4") << n;
    EXPECT_EQ(gm()->player.get(), obj("car4"));
    EXPECT_EQ(gm()->MainCam.get(), obj("CameraRig"));
    EXPECT_EQ(chase()->playerCar.get(), obj("car4"));
    EXPECT_EQ(engine().timeScale(), 1.0);
    EXPECT_EQ(GameManager::stopscore, 0);
    EXPECT_FALSE(gm()->ispause);
}

TEST_F(GameManagerTest, CountdownShowsEachFigureOneSecondApartAndReleasesAllCarsAt4_2) {
    startLevel(1);
    // Each figure goes off on the frame the next comes on: three3 at 1.2 s, when two2 appears. The
    // last one goes off at 4.2 s, the moment the cars are released.
    struct Step {
        const char* figure;
        double on, off;
    } steps[] = {{"three3", 0.2, 1.2}, {"two2", 1.2, 2.2}, {"one1", 2.2, 3.2}, {"go", 3.2, 4.2}};
    // First times only: the count checks stop later frames from overwriting an entry. An off time
    // needs an on time before it, because the figures start inactive and would otherwise count as
    // switched off on the first frame.
    std::map<std::string, double> onAt, offAt;
    double releasedAt = -1;
    while (levelTime() < 5.0) {
        engine().frame();
        for (const Step& s : steps) {
            if (active(s.figure) && !onAt.count(s.figure)) onAt[s.figure] = levelTime();
            if (!active(s.figure) && onAt.count(s.figure) && !offAt.count(s.figure))
                offAt[s.figure] = levelTime();
        }
        int held = 0;
        for (const char* n : kCars) held += body(n)->isKinematic();
        for (const char* n : kOpponents) held += body(n)->isKinematic();
        // All ten go together: never some held and some free.
        EXPECT_TRUE(held == 0 || held == 10) << levelTime();
        // Starts at -1 and is set once, so it keeps the first frame on which none of the ten
        // bodies is held.
        if (held == 0 && releasedAt < 0) releasedAt = levelTime();
    }
    for (const Step& s : steps) {
        // Asserted before the lookups below, where operator[] would quietly insert 0 for a figure
        // that never showed and give a misleading time.
        ASSERT_TRUE(onAt.count(s.figure) && offAt.count(s.figure)) << s.figure;
        EXPECT_NEAR(onAt[s.figure], s.on, kFrame / 2) << s.figure;
        EXPECT_NEAR(offAt[s.figure], s.off, kFrame / 2) << s.figure;
    }
    EXPECT_NEAR(releasedAt, 4.2, kFrame / 2);
}

TEST_F(GameManagerTest, PauseHoldsTheCountdown) {
    startLevel(1);
    runUntil(1.0);
    ASSERT_TRUE(active("three3"));
    gm()->pause();
    // Real seconds: with the time scale at 0 the countdown must not move, however long the pause
    // lasts.
    engine().runSeconds(10.0);
    EXPECT_TRUE(active("three3"));
    EXPECT_FALSE(active("two2"));
    for (const char* n : kCars) EXPECT_TRUE(body(n)->isKinematic());
    gm()->pause();
    const double resumedAt = engine().realtimeSinceStartup();
    while (!active("two2") && engine().realtimeSinceStartup() < resumedAt + 2) engine().frame();
    // Paused at 1.0 s with two2 due at 1.2 s, so 0.2 s of the countdown is left after resuming. A
    // countdown that ran on during the pause would show it at once, and one that started over
    // would take longer.
    EXPECT_NEAR(engine().realtimeSinceStartup() - resumedAt, 0.2, kFrame / 2);
}

TEST_F(GameManagerTest, ThemeOfEveryLevelOnItsScene) {
    using Layers = std::vector<std::string>;
    const Layers grass{"grass_a", "grass_b"}, city{"city_a"}, rock{"rock_a", "rock_b", "rock_c"},
        sand{"sand_a"}, snow{"snow_a", "snow_b"};
    // Texture set and sky vary separately: levels 1 and 14 share the grass layers under different
    // skies, and levels 1 and 16 share a sky over different layers. Neither can be worked out from
    // the other.
    struct Case {
        int level;
        Layers layers;
        const char* sky;
    } cases[] = {
        {1, grass, "meadowsskybox"},  {2, grass, "meadowsskybox"}, {3, city, "groundskybox1"},
        {4, city, "groundskybox1"},   {5, rock, "mountainskybox"}, {6, rock, "mountainskybox"},
        {7, sand, "desertskybox"},    {8, sand, "desertskybox"},   {9, snow, "snowskybox1"},
        {10, snow, "snowskybox1"},    {11, sand, "desertskybox1"}, {12, sand, "desertskybox1"},
        {13, snow, "snowskybox2"},    {14, grass, "treeskybox"},   {15, grass, "rainyskybox"},
        {16, city, "meadowsskybox"},  {17, city, "treeskybox"},    {18, rock, "groundskybox1"},
        {19, rock, "mountainskybox"}, {20, rock, "desertskybox1"},
    };
    for (const Case& c : cases) {
        // The entry is dereferenced unchecked, so each level in the table has to be in the
        // catalogue.
        const std::string scene(levelEntry(c.level)->scene);
        startLevel(c.level, 1, scene);
        EXPECT_EQ(engine().scenes().activeSceneName(), scene);
        EXPECT_EQ(obj("Terrain")->getComponent<Terrain>()->textureLayers, c.layers) << c.level;
        ASSERT_TRUE(RenderSettings::skybox()) << c.level;
        EXPECT_EQ(RenderSettings::skybox().name(), c.sky) << c.level;
        // The same material object as the controller's field, not just one with an equal name.
        EXPECT_EQ(RenderSettings::skybox().get(), gm()->skyNamed(c.sky)->get()) << c.level;
    }
}

// Every texture set and sky the catalogue can pick is a field of the controller that scene data
// fills and must fill.
TEST_F(GameManagerTest, EveryThemeTheCatalogueNamesIsARequiredField) {
    startLevel(1);
    const TypeInfo* t = Registry::get().find("GameManager");
    ASSERT_NE(t, nullptr);
    // Looks in the type's list of required fields. Being a registered field is checked apart from
    // this, since a field can be registered without being required.
    const auto required = [&](std::string_view n) {
        return std::find(t->required.begin(), t->required.end(), n) != t->required.end();
    };
    for (std::string_view n : terrainTextureSetNames()) {
        EXPECT_NE(gm()->textureSetNamed(n), nullptr) << n;
        EXPECT_NE(t->field(std::string(n)), nullptr) << n;
        EXPECT_TRUE(required(n)) << n;
    }
    for (std::string_view n : skyMaterialNames()) {
        EXPECT_NE(gm()->skyNamed(n), nullptr) << n;
        EXPECT_NE(t->field(std::string(n)), nullptr) << n;
        EXPECT_TRUE(required(n)) << n;
    }
    // Lookups take the whole name and give null otherwise: "meadows" does not find meadowsskybox.
    EXPECT_EQ(gm()->textureSetNamed("GrassTexture"), nullptr);
    EXPECT_EQ(gm()->skyNamed("meadows"), nullptr);
}

TEST_F(GameManagerTest, LevelOutsideTheCatalogueKeepsTheScenesLook) {
    // 0 and 21 lie just outside levels 1 to 20, and -3 covers negative numbers. The terrain keeps
    // the layer its scene came with and no sky is set.
    for (int level : {0, 21, -3}) {
        startLevel(level);
        EXPECT_EQ(obj("Terrain")->getComponent<Terrain>()->textureLayers,
                  std::vector<std::string>{"scene_own"})
            << level;
        EXPECT_FALSE(RenderSettings::skybox()) << level;
    }
}

TEST_F(GameManagerTest, RestartKeepsTheLevelNumberAndItsTheme) {
    startLevel(14, 2, "scene6");
    // Spoils the look and stops time first, so the checks below can pass only if the reload sets
    // the theme again and the restart brings time back.
    RenderSettings::setSkybox({});
    obj("Terrain")->getComponent<Terrain>()->textureLayers = {"worn"};
    engine().setTimeScale(0);
    gm()->restart();
    EXPECT_EQ(engine().timeScale(), 1.0);
    // Read after the restart call and before the frame: the time scale changes at once, but the
    // scene loads on the next frame, and exactly once.
    const int loads = engine().scenes().loadCount();
    engine().frame();
    EXPECT_EQ(engine().scenes().loadCount(), loads + 1);
    EXPECT_EQ(engine().scenes().activeSceneName(), "scene6");
    EXPECT_EQ(LevelLoader::scene, 14);
    EXPECT_EQ(obj("Terrain")->getComponent<Terrain>()->textureLayers,
              (std::vector<std::string>{"grass_a", "grass_b"}));
    EXPECT_EQ(RenderSettings::skybox().name(), "treeskybox");
    // The vehicle number outlives the reload along with the level number.
    EXPECT_TRUE(active("car2"));
}

TEST_F(GameManagerTest, VehicleNumberPicksTheCarAndOtherValuesPickNone) {
    for (int k = 1; k <= 6; ++k) {
        startLevel(1, k);
        // Vehicle numbers count from 1 and the array from 0, hence the i - 1.
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(active(kCars[i - 1]), i == k) << k;
        engine().frame();
        EXPECT_EQ(chase()->playerCar.get(), obj(kCars[k - 1])) << k;
        EXPECT_EQ(chase()->playerRigid(), body(kCars[k - 1])) << k;
    }
    // Both sides of the range 1 to 6, a negative and a large number: no car is switched on and the
    // controller has no player, yet the level still runs.
    for (int k : {0, 7, -1, 60}) {
        startLevel(1, k);
        for (const char* n : kCars) EXPECT_FALSE(active(n)) << k << " " << n;
        EXPECT_FALSE(gm()->player) << k;
        engine().runFrames(3);
        EXPECT_FALSE(chase()->playerCar) << k;
        // Whatever turns up tagged "Player" is followed.
        obj("car3")->setActive(true);
        // The chase camera looks for its car while frames run, so a car switched on late is picked
        // up on the next one.
        engine().frame();
        EXPECT_EQ(chase()->playerCar.get(), obj("car3")) << k;
        EXPECT_EQ(chase()->playerRigid(), body("car3")) << k;
    }
}

TEST_F(GameManagerTest, FinishAddsTheBonusShowsTheTotalAndHoldsTheDrivenCar) {
    startLevel(5, 2);
    engine().store().setInt("SCORE", 12000);
    runUntil(6.0);
    enter("car2");
    // The finish bonus is 5000 on top of what the store already held: 12000 + 5000 = 17000.
    EXPECT_EQ(engine().store().getInt("SCORE"), 17000);
    EXPECT_EQ(obj("scoretext")->getComponent<Text>()->text, "17000");
    EXPECT_EQ(log_->count("Mission Complete"), 1);
    // The finish holds all six garage cars but leaves the opponents driving, which is why one of
    // them can still fail the level before the panel shows.
    for (const char* n : kCars) EXPECT_TRUE(body(n)->isKinematic()) << n;
    for (const char* n : kOpponents) EXPECT_FALSE(body(n)->isKinematic()) << n;
    EXPECT_TRUE(active("particlesysComplete"));
    EXPECT_FALSE(active("completepanel"));
    EXPECT_EQ(engine().timeScale(), 1.0);
}

TEST_F(GameManagerTest, CompletePanelComesThreeScaledSecondsLater) {
    struct Case {
        double timeScale;
        // The delay is three scaled seconds, so at 0.4 it takes 3 / 0.4 = 7.5 real seconds.
        double realSeconds;
    } cases[] = {{1.0, 3.0}, {0.4, 7.5}};
    for (const Case& c : cases) {
        startLevel(8);
        runUntil(5.0);
        engine().setTimeScale(c.timeScale);  // a slow-motion zone holds 0.4
        enter("car1");
        const double finishedAt = engine().realtimeSinceStartup();
        // The 20 s limit ends the loop if the panel never comes; the time check below then fails
        // instead of the test hanging.
        while (!active("completepanel") && engine().realtimeSinceStartup() < finishedAt + 20)
            engine().frame();
        EXPECT_NEAR(engine().realtimeSinceStartup() - finishedAt, c.realSeconds, kFrame)
            << c.timeScale;
        // Time stops when the panel shows, not at the finish itself.
        EXPECT_EQ(engine().timeScale(), 0.0);
        EXPECT_EQ(GameManager::stopscore, 1);
        EXPECT_EQ(countEvents(*analytics_, "level_complete", 8), 1);
        EXPECT_EQ(engine().store().getInt("SCORE"), 5000);
    }
}

TEST_F(GameManagerTest, OpponentDuringTheThreeSecondsFailsTheLevelAndTheBonusStays) {
    startLevel(12);
    runUntil(5.0);
    enter("car1");
    // The finish at 5.0 s would bring the panel at 8.0 s; the opponent arrives at 6.5 s, inside
    // that wait.
    engine().runSeconds(1.5);
    enter("ai3");
    EXPECT_TRUE(active("failpanel"));
    EXPECT_EQ(engine().timeScale(), 0.0);
    EXPECT_EQ(GameManager::stopscore, 1);
    EXPECT_EQ(log_->count("Mission Fail"), 1);
    // Failing has to cancel the pending panel: it stays away for ten real seconds, and no
    // completion event is sent either.
    engine().runSeconds(10.0);
    EXPECT_FALSE(active("completepanel"));
    EXPECT_EQ(engine().store().getInt("SCORE"), 5000);
    EXPECT_EQ(countEvents(*analytics_, "level_fail", 12), 1);
    EXPECT_EQ(analytics_->count("level_complete"), 0);
}

// The race time runs from the release at 4.2 s to the finish, in physics steps; the record is
// written when the complete panel shows, once per run, and only a quicker finish replaces it.
// A run that fails keeps nothing.
TEST_F(GameManagerTest, AFinishIsRecordedWithItsRaceTimeWhenTheCompletePanelShows) {
    const struct {
        double finishAt;  // scaled seconds from the level start
        std::int32_t bestMs;
        int finishes;
    } runs[] = {{10.2, 6000, 1}, {12.2, 6000, 2}, {8.2, 4000, 3}};
    // Race times are 6 s, 8 s and 4 s, counted from 4.2 s. The slower second run adds a finish but
    // leaves the best at 6000 ms; the third replaces it with 4000 ms.
    startLevel(5);
    for (const auto& r : runs) {
        if (r.finishes > 1) {  // the panel's restart: the same store, a new run
            gm()->restart();
            engine().frame();
            // The restart bypasses the fixture's own start, so its level clock is moved by hand;
            // otherwise the finish times would count from the first run.
            levelStart_ = engine().time();
        }
        runUntil(r.finishAt);
        enter("car1");
        EXPECT_EQ(engine().store().getInt(keys::finishes(5)), r.finishes - 1)
            << "not before the panel";
        // Long enough for the three-second delay to pass and the panel to write the record.
        engine().runSeconds(3.5);
        ASSERT_TRUE(active("completepanel"));
        // To a frame and a step: the release and the entry both land on frame boundaries.
        EXPECT_NEAR(gm()->finishTimeMs(), (r.finishAt - 4.2) * 1000, 40) << r.finishAt;
        EXPECT_NEAR(readLevelRecord(engine().store(), 5).bestTimeMs, r.bestMs, 40) << r.finishAt;
        EXPECT_EQ(engine().store().getInt(keys::finishes(5)), r.finishes);
    }
    startLevel(12);
    runUntil(6.0);
    enter("ai2");
    engine().runSeconds(4.0);
    EXPECT_FALSE(engine().store().hasKey(keys::bestTime(12))) << "a lost level keeps no record";
}

TEST_F(GameManagerTest, EachOutcomeOncePerRunWithTheLevelNumber) {
    for (int level = 1; level <= 20; ++level) {
        // Finish: the car's two colliders enter in the same step, and again later.
        startLevel(level);
        runUntil(5.0);
        // The second argument picks which of the car's colliders enters. Both calls come with no
        // frame between them, so the second must be ignored within the run.
        enter("car1", 0);
        enter("car1", 1);
        engine().runSeconds(1.0);
        enter("car1", 0);
        engine().runSeconds(3.0);
        EXPECT_EQ(engine().store().getInt("SCORE"), 5000) << level;
        // The log is not cleared between levels, unlike the store and the analytics, so the total
        // equals the number of levels finished so far.
        EXPECT_EQ(log_->count("Mission Complete"), level) << level;  // one per run
        EXPECT_EQ(countEvents(*analytics_, "level_complete", level), 1) << level;
        EXPECT_EQ(analytics_->events().size(), 2u) << level;  // VC_8 and the outcome

        // Failure: two opponents in one step.
        startLevel(level);
        // A new run of the same level, so the failure is counted without the finish before it.
        runUntil(5.0);
        enter("ai1");
        enter("ai2");
        EXPECT_EQ(countEvents(*analytics_, "level_fail", level), 1) << level;
        EXPECT_EQ(analytics_->events().size(), 2u) << level;
    }
}

TEST_F(GameManagerTest, EntriesReportedInOnePhysicsStepCountOnce) {
    // Set before the level starts. Here the entries come from real overlaps in the physics step
    // instead of the fixture's enter calls.
    withPhysics_ = true;
    startLevel(11);
    runUntil(4.3);  // released: the cars fall freely
    GameObject* finish = &gm()->gameObject();
    // The finish volume closes around car1, whose two colliders enter in the same step.
    finish->transform().setPosition(obj("car1")->transform().position());
    const long steps = engine().fixedStepCount();
    engine().frame();
    // A frame need not contain a physics step. Without one nothing could enter the volume, and the
    // counts below would say nothing about repeats.
    ASSERT_GT(engine().fixedStepCount(), steps);
    EXPECT_EQ(log_->count("Mission Complete"), 1);
    EXPECT_EQ(engine().store().getInt("SCORE"), 5000);
    // Then around three opponents at once (20 m wide: ai1, ai2 and ai3).
    const glm::vec3 mid =
        (obj("ai1")->transform().position() + obj("ai3")->transform().position()) * 0.5f;
    finish->transform().setPosition(mid);
    engine().frame();
    // Still the same run, already finished: the three opponents together give one failure, and the
    // bonus earned earlier stays.
    EXPECT_EQ(log_->count("Mission Fail"), 1);
    EXPECT_EQ(countEvents(*analytics_, "level_fail", 11), 1);
    EXPECT_EQ(engine().store().getInt("SCORE"), 5000);
    EXPECT_TRUE(active("failpanel"));
}

TEST_F(GameManagerTest, OutcomesWithoutAnAnalyticsWrapperStillFinishTheRun) {
    startLevel(2, 1, "scene1", /*withWrapper=*/false);
    // Confirms there is no live wrapper, so the outcomes below really run without one.
    ASSERT_EQ(GameAnalytics::live(), nullptr);
    runUntil(5.0);
    enter("car1");
    engine().runSeconds(3.1);
    EXPECT_TRUE(active("completepanel"));
    EXPECT_EQ(engine().timeScale(), 0.0);
    EXPECT_TRUE(analytics_->events().empty());

    startLevel(2, 1, "scene1", false);
    // Entered straight after the start, with the countdown still running: a failure does not wait
    // for the release.
    enter("ai1");
    EXPECT_TRUE(active("failpanel"));
    EXPECT_EQ(engine().timeScale(), 0.0);
}

TEST_F(GameManagerTest, OtherTagsDoNothing) {
    startLevel(1);
    runUntil(5.0);
    obj("ai1")->setTag("aicar");  // tags compare exactly
    obj("car1")->setTag("Untagged");
    enter("ai1");
    enter("car1");
    // Longer than the three-second delay, so a finish wrongly accepted would have shown its panel
    // by now.
    engine().runSeconds(4.0);
    EXPECT_FALSE(active("failpanel"));
    EXPECT_FALSE(active("completepanel"));
    EXPECT_EQ(engine().store().getInt("SCORE"), 0);
    EXPECT_EQ(engine().timeScale(), 1.0);
}

TEST_F(GameManagerTest, PanelButtonsSetTimeScaleVolumeAndScene) {
    // Each case first brings the level to a stopped state, then presses one button. The time scale
    // and volume are checked at once, the scene and volume again after two frames.
    struct Case {
        const char* name;
        std::function<void(GameManager&)> before;
        std::function<void(GameManager&)> press;
        double timeScale;
        float volume;
        const char* sceneAfter;
        float volumeAfter;
    } cases[] = {
        {"next", [](GameManager& g) { g.missioncomplete(); }, [](GameManager& g) { g.next(); }, 1.0,
         0.0f, "levelselection", 0.0f},
        {"restart", [](GameManager& g) { g.pause(); }, [](GameManager& g) { g.restart(); }, 1.0,
         1.0f, "scene1", 1.0f},
        {"mainmenu from pause", [](GameManager& g) { g.pause(); },
         [](GameManager& g) { g.mainmenu(); }, 0.0, 1.0f, "mainmenu", 1.0f},
    };
    for (const Case& c : cases) {
        startLevel(4);
        c.before(*gm());
        // 0.5 is a volume none of the cases expects, so a button that left it alone would be
        // noticed.
        engine().audio().setListenerVolume(0.5f);
        c.press(*gm());
        EXPECT_EQ(engine().timeScale(), c.timeScale) << c.name;
        EXPECT_EQ(engine().audio().listenerVolume(), c.volume) << c.name;
        engine().runFrames(2);
        EXPECT_EQ(engine().scenes().activeSceneName(), c.sceneAfter) << c.name;
        // Off a level scene nothing sets the volume back.
        EXPECT_EQ(engine().audio().listenerVolume(), c.volumeAfter) << c.name;
    }
    // The last case left for the main menu from a pause, and that button does not restart time.
    EXPECT_EQ(engine().timeScale(), 0.0);  // the main menu sets it itself
}

TEST_F(GameManagerTest, PauseTogglesAndResumeAlwaysRestoresFullSpeed) {
    startLevel(1);
    // Starts from slow motion to show that a pause does not remember the earlier scale: resuming
    // gives 1.0, not 0.4.
    engine().setTimeScale(0.4);
    gm()->pause();
    EXPECT_TRUE(gm()->ispause);
    EXPECT_TRUE(active("pausepanel"));
    EXPECT_EQ(engine().timeScale(), 0.0);
    EXPECT_EQ(GameManager::stopscore, 1);
    engine().audio().setListenerVolume(0);
    gm()->pause();
    EXPECT_FALSE(gm()->ispause);
    EXPECT_FALSE(active("pausepanel"));
    EXPECT_EQ(engine().timeScale(), 1.0);
    EXPECT_EQ(GameManager::stopscore, 0);
    // No frame has run since the volume was set to 0, so the resume itself restored it.
    EXPECT_EQ(engine().audio().listenerVolume(), 1.0f);
}

TEST_F(GameManagerTest, OverheadCameraToggles) {
    startLevel(1);
    for (bool expected : {true, false, true}) {
        // One call both ways: the first press turns the overhead camera on, the next turns it off.
        gm()->helicoptercamer();
        EXPECT_EQ(gm()->isheliview, expected);
        EXPECT_EQ(active("helicamera"), expected);
    }
}

TEST_F(GameManagerTest, TimerstopTurnsOnAfterFiveScaledSecondsAndStaysOn) {
    startLevel(1);
    engine().setTimeScale(0);  // scaled time stands: nothing fires, nothing piles up
    engine().runSeconds(10);
    EXPECT_FALSE(active("timerstop"));
    engine().setTimeScale(1);
    // The first frame ran at level time 0; the timer counts from it.
    runUntil(5.0 - kFrame);
    EXPECT_FALSE(active("timerstop"));
    runUntil(5.0);
    EXPECT_TRUE(active("timerstop"));
    for (int i = 0; i < 3; ++i) {
        // Switched off by hand each time; the controller turns it on again on the next frame
        // instead of once when the timer fires.
        obj("timerstop")->setActive(false);
        engine().frame();
        EXPECT_TRUE(active("timerstop"));
    }
    engine().setTimeScale(0);
    obj("timerstop")->setActive(false);
    engine().frame();
    EXPECT_TRUE(active("timerstop"));  // every frame, also while the game stands
}

TEST_F(GameManagerTest, ListenerVolumeIsFullOnEveryFrameOfALevel) {
    startLevel(1);
    // Scale 0 is included because the volume must come back on paused frames as well.
    for (double scale : {1.0, 0.0}) {
        engine().setTimeScale(scale);
        engine().audio().setListenerVolume(0);
        engine().frame();
        EXPECT_EQ(engine().audio().listenerVolume(), 1.0f) << scale;
    }
}

TEST_F(GameManagerTest, RateUsOpensTheStorePage) {
    startLevel(1);
    auto opener = std::make_shared<RecordingUrlOpener>();
    // Registered before the press, so the address is recorded instead of opened.
    engine().provide<UrlOpener>(opener);
    gm()->RateUs();
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0], build_settings::kStoreUrl);
}

}  // namespace
}  // namespace qv::test
