/*
 * Runs one race from the countdown to its result. start() dresses the level, activates the chosen
 * car and launches the countdown, whose end frees the cars and lets fixedUpdate() count the race
 * clock in physics steps. Trigger entries then decide the outcome: the player's entry stores time
 * and stunt score and schedules missioncomplete(), while an opponent's entry fails the level at
 * once. Both outcomes, like pause(), set the time scale to 0 and the shared stopscore to 1, so
 * whatever follows has to undo them.
 */
#include "level/game_manager.h"

#include <fmt/format.h>

#include <cmath>

#include "game_data/build_settings.h"
#include "game_data/course_info.h"
#include "game_data/game_analytics.h"
#include "game_data/level_catalogue.h"
#include "game_data/level_loader.h"
#include "game_data/level_records.h"
#include "game_data/saved_data.h"
#include "level/chase_camera.h"
#include "level/course/course_builder.h"
#include "level/hud/race_hud.h"
#include "level/hud/race_progress.h"
#include "level/hud/stunt_counter.h"
#include "level/race_results.h"
#include "level/replay/race_ghost.h"
#include "level/replay/race_recorder.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/render/renderer.h"
#include "platform/render/sky.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/url_opener.h"
#include "platform/services/user_settings.h"
#include "platform/services/video_ad_client.h"
#include "platform/ui/graphic.h"
#include "platform/vehicle/key_bindings.h"

namespace qv {

// 1 while the race is paused, failed or complete, 0 otherwise. Being static it outlives the
// component, so start() has to clear it for each new race.
int GameManager::stopscore = 0;

namespace {

// An empty reference is skipped, so callers need not check optional scene objects first.
void setActive(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

// The theme fields, bound to the names the level catalogue picks them by.
const std::pair<std::string_view, GameManager::TextureSet GameManager::*> kTextureSetFields[] = {
    {terrain::kGrass.textureSet, &GameManager::GrassTextureForTerrain},
    {terrain::kCity.textureSet, &GameManager::CityTextureForTerrain},
    {terrain::kMountain.textureSet, &GameManager::mountaintextureforTerrain},
    {terrain::kDesert.textureSet, &GameManager::DessertTextureForTerrain},
    {terrain::kSnow.textureSet, &GameManager::SnowTextureForTerrain}};
const std::pair<std::string_view, Asset<SkyMaterial> GameManager::*> kSkyFields[] = {
    {sky::kMeadows, &GameManager::meadowsskybox},   {sky::kGround1, &GameManager::groundskybox1},
    {sky::kMountain, &GameManager::mountainskybox}, {sky::kDesert, &GameManager::desertskybox},
    {sky::kSnow1, &GameManager::snowskybox1},       {sky::kDesert1, &GameManager::desertskybox1},
    {sky::kSnow2, &GameManager::snowskybox2},       {sky::kTree, &GameManager::treeskybox},
    {sky::kRainy, &GameManager::rainyskybox}};

}  // namespace

// The name "missioncomplete" registered here is also the one reachedFinish() hands to invoke(), so
// the two must change together. `results` is registered but not required; the code that uses it
// checks it for null.
void GameManager::describe(ClassInfo<GameManager>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"completepanel", "failpanel", "pausepanel", "scoretextcomp", "timerstop",
               "helicamera", "car1", "car2", "car3", "car4", "car5", "car6", "stopplayer", "Aicars",
               "three3", "two2", "one1", "go", "tr"});
    // Each table row is both required and registered here, so a new theme needs only its member
    // and its row.
    for (const auto& [name, field] : kTextureSetFields)
        c.require(name).field(std::string(name), field);
    for (const auto& [name, field] : kSkyFields) c.require(name).field(std::string(name), field);
    c.require({"particlesysComplete"});
    c.field("completepanel", &GameManager::completepanel)
        .field("failpanel", &GameManager::failpanel)
        .field("pausepanel", &GameManager::pausepanel)
        .field("scoretextcomp", &GameManager::scoretextcomp)
        .field("timerstop", &GameManager::timerstop)
        .field("isheliview", &GameManager::isheliview)
        .field("helicamera", &GameManager::helicamera)
        .field("car1", &GameManager::car1)
        .field("car2", &GameManager::car2)
        .field("car3", &GameManager::car3)
        .field("car4", &GameManager::car4)
        .field("car5", &GameManager::car5)
        .field("car6", &GameManager::car6)
        .field("stopplayer", &GameManager::stopplayer)
        .field("Aicars", &GameManager::Aicars)
        .field("three3", &GameManager::three3)
        .field("two2", &GameManager::two2)
        .field("one1", &GameManager::one1)
        .field("go", &GameManager::go)
        .field("tr", &GameManager::tr)
        .field("particlesysComplete", &GameManager::particlesysComplete)
        .field("results", &GameManager::results)
        .method("missioncomplete", &GameManager::missioncomplete)
        .method("pause", &GameManager::pause)
        .method("helicoptercamer", &GameManager::helicoptercamer)
        .method("next", &GameManager::next)
        .method("restart", &GameManager::restart)
        .method("mainmenu", &GameManager::mainmenu)
        .method("RateUs", &GameManager::RateUs);
}

// The result points into this component, so it must not be kept beyond the component's life. It is
// null for a name that has no row in the table.
const GameManager::TextureSet* GameManager::textureSetNamed(std::string_view name) const {
    for (const auto& [n, field] : kTextureSetFields)
        if (n == name) return &(this->*field);
    return nullptr;
}

const Asset<SkyMaterial>* GameManager::skyNamed(std::string_view name) const {
    for (const auto& [n, field] : kSkyFields)
        if (n == name) return &(this->*field);
    return nullptr;
}

// Holds or frees a group of cars: a kinematic body ignores forces, so a held car stays put
// whatever its controller applies. Empty references and objects without a Rigidbody are skipped.
void GameManager::setBodiesKinematic(const std::vector<Ref<GameObject>>& objects, bool on) {
    for (const auto& o : objects)
        if (GameObject* g = o.get())
            if (auto* rb = g->getComponent<Rigidbody>()) rb->setKinematic(on);
}

// The level's ground textures are made as its scene loads; start() puts them on the terrain,
// and the first race frame would otherwise generate them (about 9 ms).
void GameManager::awake() {
    Renderer* r = engine().system<Renderer>();
    if (!r || std::string_view(r->backend().name()) == "null") return;  // nothing is drawn
    const LevelEntry* entry = levelEntry(LevelLoader::scene);
    if (!entry) return;
    if (const TextureSet* set = textureSetNamed(entry->textureSet))
        for (const std::string& name : *set) {
            std::string ignored;  // a layer that does not load is reported when it is drawn
            Assets::load<Texture>(name, ignored);
        }
}

void GameManager::start() {
    // Every level start initialises the video-ad service again, as the service expects.
    if (auto* ads = engine().service<VideoAdClient>())
        ads->initialize(std::string(build_settings::kVideoAdGameId),
                        build_settings::kVideoAdTestMode);
    setActive(one1, false);
    setActive(two2, false);
    setActive(three3, false);
    setActive(go, false);
    if (Terrain* t = tr.get()) t->heightmapPixelError = 200;
    log::info("0scoreeee");
    // Both groups are held from the start and freed together at the end of starttime().
    setBodiesKinematic(Aicars, true);
    setBodiesKinematic(stopplayer, true);
    startRoutine(starttime());
    applyLevelTheme(LevelLoader::scene);

    for (auto* car : {&car2, &car3, &car4, &car5, &car6}) setActive(*car, false);
    MainCam = engine().findWithTag(tags::kMainCameraRig);
    const std::array<Ref<GameObject>*, 6> cars{&car1, &car2, &car3, &car4, &car5, &car6};
    const int k = engine().store().getInt(keys::kCar);
    // The saved number picks the car by its distance from kFirstCar, so kFirstCar itself gives
    // index 0, car1. The range check protects the array index; with a number outside it no player
    // is assigned here and the camera is not retargeted.
    if (k >= kFirstCar && k <= kLastCar) {
        player = *cars[static_cast<std::size_t>(k - kFirstCar)];
        setActive(player, true);
    }
    if (GameObject* rig = MainCam.get())
        if (auto* cam = rig->getComponent<ChaseCamera>())
            if (player) cam->playerCar = player;
    // Pause, failure and completion leave the time scale at 0, and the countdown's waits run on
    // game time, so without this line a race begun after one of them could stay frozen.
    engine().setTimeScale(1);
    stopscore = 0;
    setActive(helicamera, false);
    setActive(completepanel, false);
    setActive(failpanel, false);
    setActive(pausepanel, false);
    if (auto* recorder = engine().system<RaceRecorder>()) {
        // The recorder is given the player's car, so it can begin only after the choice above.
        recorder->begin(LevelLoader::scene, k, player.get());
        showGhost();
    }
}

// The best run so far races along as a ghost, when the player wants one and it was driven on
// this course data.
void GameManager::showGhost() {
    const auto* settings = engine().service<UserSettingsStore>();
    if (!settings || !settings->settings().ghost || engine().dataDir().empty()) return;
    const CourseInfo* course = courseInfo(LevelLoader::scene);
    if (!course) return;
    GameObject* ghost = engine().createObject("Ghost");
    auto* look = ghost->addComponent<RaceGhost>();
    look->player = player;
    // Loading is a method of the component, so the object has to exist first; when no usable ghost
    // is loaded it is removed again.
    if (!look->load(bestGhostPath(engine().dataDir(), LevelLoader::scene), course->dataHash))
        engine().destroy(ghost);
}

void GameManager::fixedUpdate() {
    // Counting starts when the cars are released and stops on failure, but goes on after the
    // player's finish: failReason() needs the later steps to tell how far behind an opponent came.
    if (released_ && !failed_) ++raceSteps_;
}

// The time comes from whole physics steps, not from frame times, so the frame rate does not affect
// it. With a fixed step of 0.02 s, 3127 steps give 62.54 s, returned as 62540.
std::int32_t GameManager::raceTimeMs() const {
    return static_cast<std::int32_t>(
        std::lround(double(raceSteps_) * engine().fixedDeltaTime() * 1000.0));
}

void GameManager::applyLevelTheme(int level) {
    const LevelEntry* entry = levelEntry(level);
    if (!entry) return;  // no level: the scene keeps the look it was built with
    // Every catalogue entry must name a texture set and a sky listed in the tables above, as both
    // results are dereferenced below.
    const TextureSet* set = textureSetNamed(entry->textureSet);
    const Asset<SkyMaterial>* sky = skyNamed(entry->sky);
    // One new layer per texture of the set, in the set's order.
    std::vector<std::string> layers(set->begin(), set->end());
    RenderSettings::setSkybox(*sky);
    if (Terrain* t = tr.get()) t->textureLayers = std::move(layers);
}

// In game time from the start, "three" shows at 0.2 s, "two" at 1.2, "one" at 2.2 and "go" at 3.2;
// the cars are freed at 4.2 s, when "go" disappears.
Routine GameManager::starttime() {
    co_await wait(0.2);
    setActive(three3, true);
    co_await wait(1.0);
    setActive(three3, false);
    setActive(two2, true);
    co_await wait(1.0);
    setActive(two2, false);
    setActive(one1, true);
    co_await wait(1.0);
    setActive(one1, false);
    setActive(go, true);
    co_await wait(1.0);
    setActive(go, false);
    setBodiesKinematic(stopplayer, false);
    setBodiesKinematic(Aicars, false);
    // Set in the same step that frees the cars, so the countdown adds nothing to the race time.
    released_ = true;
}

void GameManager::update() {
    engine().audio().setListenerVolume(1);
    // Stands in for a 5-second waiting routine started every frame: the first of them would
    // fire 5 scaled seconds after the first frame, and one more on every frame after that.
    const double now = engine().time();
    if (!firstFrameSeen_) {
        firstFrameSeen_ = true;
        firstFrameTime_ = now;
    }
    // The small tolerance keeps a rounding error in the sum from delaying the moment by a frame.
    // From then on the object is activated on every frame, so hiding it elsewhere lasts only until
    // the next update.
    if (now + 1e-9 >= firstFrameTime_ + kTimerStopDelay) setActive(timerstop, true);
    // The pause key works like the HUD's pause button while the race is on, and resumes.
    const bool racing = !finishReached_ && !failed_;
    // Once the finish is reached or the level has failed the key must do nothing: pause() called
    // twice would set the time scale back to 1 and clear stopscore behind a result panel.
    if (racing && activeKeyBindings().pressed(engine().input(), DriveAction::Pause)) pause();
}

void GameManager::onTriggerEnter(Collider& other) {
    if (other.compareTag(tags::kPlayer)) reachedFinish();
    if (other.compareTag(tags::kAicar)) opponentFinished(other);
}

void GameManager::reachedFinish() {
    // The car's wheels and body are several colliders: only the first entry counts.
    if (finishReached_) return;
    finishReached_ = true;
    // Time and stunt score are copied at the line because the results are shown only after
    // kCompleteDelay, while the step count keeps growing.
    finishStep_ = raceSteps_;
    finishTimeMs_ = raceTimeMs();
    finishStunt_ = StuntCounter::scoreadd;
    log::info("Mission Complete");
    // The bonus goes to the store now, not when the panel opens; addToScore returns the new total
    // for the text.
    const std::int32_t total = addToScore(engine().store(), kFinishBonus);
    if (Text* t = scoretextcomp.get()) t->setText(std::to_string(total));
    // Only the stopplayer group is held again; the opponents drive on and can still reach the
    // line.
    setBodiesKinematic(stopplayer, true);
    setActive(particlesysComplete, true);
    invoke("missioncomplete", kCompleteDelay);
}

// finishReached_ is not tested: an opponent that crosses after the player but before the complete
// panel still fails the level, and the reason shown then gives the gap between them.
void GameManager::opponentFinished(Collider& other) {
    // Four opponents may arrive together; the level fails once.
    if (failed_) return;
    if (RaceResults* r = results.get()) r->showFail(failReason(other));
    failed_ = true;
    if (auto* recorder = engine().system<RaceRecorder>()) recorder->stop();
    stopscore = 1;
    log::info("Mission Fail");
    setActive(failpanel, true);
    if (GameAnalytics* a = GameAnalytics::live()) a->LevelFailedEvent(LevelLoader::scene);
    // This also holds back a missioncomplete() that is already scheduled, since invoke() counts
    // game time.
    engine().setTimeScale(0);
}

// Called by name, from reachedFinish() or from whatever uses the registered method. A repeated
// call shows the panel and stops time again, but completeReported_ keeps the record, the results
// and the analytics event to one per race.
void GameManager::missioncomplete() {
    stopscore = 1;
    setActive(completepanel, true);
    if (!completeReported_) {
        completeReported_ = true;
        showResults();
        if (GameAnalytics* a = GameAnalytics::live()) a->LevelCompleteEvent(LevelLoader::scene);
    }
    engine().setTimeScale(0);
}

// Which of the opponents the collider belongs to (1..4), and how far the player was from the
// line then, or how long after the player's own finish it came.
std::string GameManager::failReason(Collider& other) {
    int opponent = 0;
    // The collider may sit on a child of the car, such as a wheel, so its parents are climbed
    // until one is a listed opponent. A match at index 2 gives opponent 3 and ends the search; 0
    // means that none matched.
    for (std::size_t i = 0; i < Aicars.size() && !opponent; ++i)
        for (const Transform* t = &other.transform(); t; t = t->parent())
            if (Aicars[i] && &t->gameObject() == Aicars[i].get()) opponent = int(i) + 1;
    float toGo = 0;
    auto* course = engine().findObjectOfType<CourseBuilder>();
    // The distance is worked out only while the player is still racing, with a progress tracker
    // made for this one query; in other cases it stays 0.
    if (!finishReached_ && course && course->built() && player) {
        RaceProgress progress;
        progress.reset(&course->path(), course->finishDistance(), 1);
        toGo = course->finishDistance() - progress.track(0, player->transform().position());
    }
    // Meaningful only after the player's finish. With a fixed step of 0.02 s, a finish at step
    // 3000 and an opponent at step 3060 give 1200 ms.
    const auto after = static_cast<std::int32_t>(
        std::lround(double(raceSteps_ - finishStep_) * engine().fixedDeltaTime() * 1000.0));
    return failReasonText(opponent, finishReached_, toGo, after);
}

// The complete panel's results: the finish goes into the level's record (one frame, so one
// transaction with the bonus written at the finish), and a new best run is kept as a replay.
void GameManager::showResults() {
    const int level = LevelLoader::scene;
    // The record is updated first, because the medal panel's best time and the choice to keep the
    // replay both depend on the state before and after this finish.
    const FinishOutcome rec = recordFinish(engine().store(), level, finishTimeMs_, finishStunt_);
    RaceSummary s;
    s.timeMs = finishTimeMs_;
    s.stunt = finishStunt_;
    // The player plus the opponents: four in Aicars make a field of 5.
    s.cars = 1 + int(Aicars.size());
    if (auto* hud = engine().findObjectOfType<RaceHud>()) s.place = hud->place();
    const CourseInfo* course = courseInfo(level);
    s.medal = medalFor(finishTimeMs_, course ? course->medals : std::nullopt);
    s.newRecord = rec.newRecord;
    s.bestMs = rec.after.bestTimeMs;
    if (RaceResults* r = results.get()) r->showComplete(s);
    log::infof("level {}: finished in {} with {} stunt points{}", level,
               formatRaceTime(finishTimeMs_), finishStunt_, s.newRecord ? ", a new record" : "");
    // A run that only ties the old best also passes the first test, so the second asks for a new
    // record or a first finish. Otherwise the recording is just stopped.
    if (rec.after.bestTimeMs == finishTimeMs_ && (rec.newRecord || !rec.before.finished()))
        saveBestRun(finishTimeMs_, finishStunt_);
    else if (auto* recorder = engine().system<RaceRecorder>())
        recorder->stop();
}

void GameManager::saveBestRun(std::int32_t timeMs, std::int32_t stunt) {
    auto* recorder = engine().system<RaceRecorder>();
    if (!recorder || !recorder->recording()) return;
    // Recording ends before the replay is read, and also when there is no folder to write to.
    recorder->stop();
    if (engine().dataDir().empty()) return;  // a run with no data folder keeps no files
    Replay& replay = recorder->replay();
    replay.timeMs = timeMs;
    replay.stunt = stunt;
    std::string error;
    const int level = LevelLoader::scene;
    // The ghost is written only if the replay was, and one message covers a failure of either. The
    // ghost file is the one showGhost() loads when the level next starts.
    if (!saveTextFile(bestReplayPath(engine().dataDir(), level), replayToJson(replay), error) ||
        !saveTextFile(bestGhostPath(engine().dataDir(), level), ghostToJson(recorder->ghost()),
                      error))
        log::errorf("the best run of level {} is not kept: {}", level, error);
}

// One method both pauses and resumes, depending on ispause, and the recorder is told of each
// switch. The HUD button and the key in update() share it, so either can undo the other.
void GameManager::pause() {
    ispause = !ispause;
    if (auto* recorder = engine().system<RaceRecorder>()) recorder->notePause();
    if (ispause) {
        stopscore = 1;
        engine().setTimeScale(0);
        setActive(pausepanel, true);
    } else {
        stopscore = 0;
        engine().setTimeScale(1);
        setActive(pausepanel, false);
        engine().audio().setListenerVolume(1);
    }
}

void GameManager::helicoptercamer() {
    isheliview = !isheliview;
    setActive(helicamera, isheliview);
}

// Leads to the level selection, not straight into another level. Time is set running first because
// the result panels leave it stopped.
void GameManager::next() {
    engine().setTimeScale(1);
    engine().scenes().load(scenes::kLevelSelection);
    engine().audio().setListenerVolume(0);
}

void GameManager::restart() {
    engine().setTimeScale(1);
    // LevelLoader::scene is left as it is, so the reloaded scene starts the same level, and its
    // start() resets the rest of the race state.
    engine().scenes().reload(engine().scenes().activeSceneIndex());
    engine().audio().setListenerVolume(1);
}

void GameManager::mainmenu() {
    engine().scenes().load(scenes::kMainMenu);
    engine().audio().setListenerVolume(1);
}

// Without a UrlOpener service the button does nothing.
void GameManager::RateUs() {
    if (auto* opener = engine().service<UrlOpener>())
        opener->open(std::string(build_settings::kStoreUrl));
}

}  // namespace qv
