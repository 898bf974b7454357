/*
 * Plays a level without a window or a player and tells its progress on the console. The options
 * are filled in first, and the engine built from them is then stepped frame by frame. After each
 * frame the loop compares the engine's clocks, time scale and level outcome with what it last saw,
 * and prints a line when something has changed. The run ends on an outcome or when the time
 * allowed is used up.
 */
#include "app/demo.h"

#include <cstdio>
#include <string>

#include "app/level_outcome.h"
#include "game_data/level_catalogue.h"
#include "game_data/level_loader.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/scene/scene_manager.h"

namespace qv {

void prepareDemo(Options& o) {
    o.headless = true;
    o.autodrive = true;
    const int level = o.level.value_or(1);
    o.level = level;
    // A scene already chosen is kept; the level only picks one when none was given, and a level
    // without a catalogue entry leaves it empty.
    if (o.scene.empty())
        if (const LevelEntry* e = levelEntry(level)) o.scene = std::string(e->scene);
}

namespace {
// Returns a copy of the first text that a component of the object displays, or an empty string
// when the object or such a component is missing.
std::string textOf(Engine& e, const char* path) {
    if (GameObject* o = e.find(path, true))
        for (auto& c : o->components())
            if (const std::string* t = c->displayedText()) return *t;
    return {};
}
}  // namespace

int runDemo(Engine& engine, double maxSeconds) {
    std::printf("Quorvane demo: level %d on %s, the AI at the wheel of car %d\n",
                LevelLoader::scene, engine.scenes().activeSceneName().c_str(),
                engine.store().getInt("car"));
    bool started = false, slow = false;
    double nextReport = 20.0;
    // Checked before each frame against the engine's own clock, so time counted before this call
    // uses up part of the allowance.
    while (engine.realtimeSinceStartup() < maxSeconds) {
        engine.frame();
        if (!started && engine.time() > 4.2) {
            started = true;
            std::printf("  %5.1f s  lights out: five cars away\n", engine.realtimeSinceStartup());
        }
        // A scale of 0 does not count as slow motion. Only the change into it prints, so a stop in
        // the middle leads to a second line when slow motion resumes.
        const bool nowSlow = engine.timeScale() > 0 && engine.timeScale() < 1;
        if (nowSlow && !slow)
            std::printf("  %5.1f s  slow motion over a jump\n", engine.realtimeSinceStartup());
        slow = nowSlow;
        if (engine.realtimeSinceStartup() >= nextReport) {
            // Stepping from the last due time, not from now, keeps reports at 20, 40, 60 s without
            // drift when a frame lands slightly late.
            nextReport += 20.0;
            std::printf("  %5.1f s  clock %s, stunt points %s\n", engine.realtimeSinceStartup(),
                        textOf(engine, "hud/clockText").c_str(),
                        textOf(engine, "hud/stuntText").c_str());
        }
        const LevelOutcome outcome = levelOutcome(engine);
        if (outcome == LevelOutcome::Complete) {
            std::printf("  %5.1f s  level complete in %s with %s stunt points: total score %d\n",
                        engine.realtimeSinceStartup(), textOf(engine, "hud/clockText").c_str(),
                        textOf(engine, "hud/stuntText").c_str(), engine.store().getInt("SCORE"));
            return 0;
        }
        // A lost race also returns 0, as the demo ran to an end; only running out of time returns
        // 1.
        if (outcome == LevelOutcome::Failed) {
            std::printf("  %5.1f s  an opponent got there first: level failed\n",
                        engine.realtimeSinceStartup());
            return 0;
        }
    }
    std::printf("  the level did not finish within %.0f s\n", maxSeconds);
    return 1;
}

}  // namespace qv
