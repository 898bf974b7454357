#include "app/demo.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "app/level_outcome.h"
#include "game_data/level_catalogue.h"
#include "game_data/level_loader.h"
#include "game_data/saved_data.h"
#include "level/course/course_builder.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "platform/vehicle/car_controller.h"

namespace qv {

void prepareDemo(Options& o) {
    o.headless = true;
    o.autodrive = true;
    const int level = o.level.value_or(1);
    o.level = level;
    if (o.scene.empty())
        if (const LevelEntry* e = levelEntry(level)) o.scene = std::string(e->scene);
}

namespace {
std::string textOf(Engine& e, const char* path) {
    if (GameObject* o = e.find(path, true))
        for (auto& c : o->components())
            if (const std::string* t = c->displayedText()) return *t;
    return {};
}
// The stunts of the course the player's car has driven past, and its time off the ground.
class StuntLog {
public:
    void update(Engine& e) {
        if (!course_) course_ = e.findObjectOfType<CourseBuilder>();
        if (!car_)
            for (GameObject* o : e.findObjectsWithTag(tags::kPlayer))
                if (auto* c = o->getComponent<CarController>(); c && o->activeInHierarchy())
                    car_ = c;
        if (!course_ || !car_ || !course_->built() || e.time() < 4.0) return;
        // Held cars (the countdown) are kinematic and report no wheel on the ground.
        const auto* body = car_->gameObject().getComponent<Rigidbody>();
        if (!body || body->isKinematic()) return;
        // From the first moment the released car stands on all four wheels.
        settled_ = settled_ || car_->wheelsOnGround() == 4;
        const bool flying = settled_ && car_->wheelsOnGround() == 0;
        if (flying) {
            flight_ += e.deltaTime();
            total_ += e.deltaTime();
        } else if (flight_ > 0) {
            if (flight_ > 0.25) {
                longest_ = std::max(longest_, flight_);
                std::printf("  %5.1f s  %.2f s in the air\n", e.realtimeSinceStartup(), flight_);
            }
            flight_ = 0;
        }
        const int i = course_->path().nearest(car_->gameObject().transform().position());
        if (i < 0) return;
        const float s = course_->path().samples()[std::size_t(i)].s;
        // Nearest sample jumps ahead on a road that doubles back: count only steady progress.
        if (s > reached_ && s < reached_ + 60.0f) reached_ = s;
        const auto& f = course_->features();
        while (next_ < f.size() && reached_ > f[next_].to) {
            std::printf("  %5.1f s  %s passed\n", e.realtimeSinceStartup(), f[next_].kind.c_str());
            kinds_.insert(f[next_].kind);
            ++next_;
        }
    }
    void report() const {
        if (!course_) return;
        std::printf(
            "  stunts: %zu of %zu features passed, %zu kinds; %.1f s in the air in all, "
            "longest jump %.2f s\n",
            next_, course_->features().size(), kinds_.size(), total_, longest_);
    }

private:
    CourseBuilder* course_ = nullptr;
    CarController* car_ = nullptr;
    bool settled_ = false;
    float reached_ = 0;
    std::size_t next_ = 0;
    std::set<std::string> kinds_;
    double flight_ = 0, total_ = 0, longest_ = 0;
};
}  // namespace

int runDemo(Engine& engine, double maxSeconds) {
    std::printf("Quorvane demo: level %d on %s, the AI at the wheel of car %d\n",
                LevelLoader::scene, engine.scenes().activeSceneName().c_str(),
                engine.store().getInt("car"));
    bool started = false, slow = false;
    double nextReport = 20.0;
    StuntLog stunts;
    while (engine.realtimeSinceStartup() < maxSeconds) {
        engine.frame();
        stunts.update(engine);
        if (!started && engine.time() > 4.2) {
            started = true;
            std::printf("  %5.1f s  lights out: five cars away\n", engine.realtimeSinceStartup());
        }
        const bool nowSlow = engine.timeScale() > 0 && engine.timeScale() < 1;
        if (nowSlow && !slow)
            std::printf("  %5.1f s  slow motion over a jump\n", engine.realtimeSinceStartup());
        slow = nowSlow;
        if (engine.realtimeSinceStartup() >= nextReport) {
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
            stunts.report();
            return 0;
        }
        if (outcome == LevelOutcome::Failed) {
            std::printf("  %5.1f s  an opponent got there first: level failed\n",
                        engine.realtimeSinceStartup());
            stunts.report();
            return 0;
        }
    }
    std::printf("  the level did not finish within %.0f s\n", maxSeconds);
    return 1;
}

}  // namespace qv
