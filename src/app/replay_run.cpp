/*
 * Replays a recorded run and judges the result. openReplay yields a Replay that is then shared,
 * read-only, by the driver feeding the car, the system handling the pauses and the final
 * comparison. startReplay has to come before the first frame, and finishReplay after the last one
 * while the level's objects still exist, since it reads the result from them.
 */
#include "app/replay_run.h"

#include <cstdio>

#include "app/level_outcome.h"
#include "game_data/level_loader.h"
#include "game_data/level_records.h"
#include "game_data/saved_data.h"
#include "level/game_manager.h"
#include "level/hud/stunt_counter.h"
#include "level/replay/race_recorder.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/scene/scene_manager.h"

namespace qv {

std::shared_ptr<const Replay> openReplay(const std::string& path, std::string& error) {
    auto replay = std::make_shared<Replay>();
    if (!loadReplayFile(path, *replay, error)) return nullptr;
    std::string why;
    // A file that loads can still be refused here; `why` completes the sentence begun with the
    // replay's path.
    if (!replayFitsThisGame(*replay, QV_VERSION, why)) {
        error = "replay '" + path + "' " + why;
        return nullptr;
    }
    return replay;
}

void startReplay(Engine& engine, std::shared_ptr<const Replay> replay) {
    // The car and level number are set before the scene is requested, so they are in place when it
    // loads.
    engine.store().setInt(keys::kCar, replay->car);
    LevelLoader::scene = replay->level;
    engine.provide<DrivingTap>(std::make_shared<ReplayDriver>(replay));
    engine.addSystem(std::make_unique<ReplayPauses>(engine, replay));
    // The level scene comes in as it did when the run was driven: in the first frame, after
    // the clock has advanced from where the recording began.
    engine.restoreClockState(replay->start);
    engine.scenes().load(replay->scene);
}

int finishReplay(Engine& engine, const Replay& replay, const std::string& path) {
    const GameManager* level = engine.findObjectOfType<GameManager>();
    // Without a GameManager the time counts as 0.
    const std::int32_t timeMs = level ? level->finishTimeMs() : 0;
    const std::int32_t stunt = StuntCounter::scoreadd;
    const LevelOutcome outcome = levelOutcome(engine);
    // All three must agree, and the numbers exactly: a run recorded at 61234 ms that comes back at
    // 61235 ms fails, and so does one with the right numbers but no complete panel.
    if (outcome == LevelOutcome::Complete && timeMs == replay.timeMs && stunt == replay.stunt) {
        std::printf("replay: level %d finished in %s with %d stunt points, as recorded\n",
                    replay.level, formatRaceTime(timeMs).c_str(), stunt);
        return 0;
    }
    const char* ended = outcome == LevelOutcome::Complete ? "finished"
                        : outcome == LevelOutcome::Failed ? "was lost"
                                                          : "did not end";
    std::fprintf(stderr,
                 "quorvane: replay '%s' did not give its run again: the level %s in %s with %d "
                 "stunt points, recorded %s with %d\n",
                 path.c_str(), ended, formatRaceTime(timeMs).c_str(), stunt,
                 formatRaceTime(replay.timeMs).c_str(), replay.stunt);
    return 1;
}

}  // namespace qv
