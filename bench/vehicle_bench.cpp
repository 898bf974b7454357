// One step of the AI driver (pass, look ahead, speed for the bends ahead, recovery checks) on a
// course's line of waypoints, for a short and a long line: the step should cost about the same
// whatever the length, as it reads a kept copy of the path rather than every waypoint. The
// waypoints sit two levels down, under the course and the line's holder, as the course builder
// lays them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/register_platform.h"
#include "platform/scene/scene_manager.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"

namespace qv {
namespace {

struct Line {
    Engine engine;
    AIDriver* driver = nullptr;
    explicit Line(int waypoints) {
        registerPlatformTypes(Registry::get());
        installPhysics(engine);
        GameObject* course = engine.createObject("Course");
        course->transform().setPosition({5, 0, -3});
        GameObject* holder = engine.createObject("Waypoints", course);
        std::vector<Ref<GameObject>> path;
        // A winding line 10 m a waypoint, so the bends-ahead check has curves to weigh.
        for (int i = 0; i < waypoints; ++i) {
            GameObject* w = engine.createObject("W" + std::to_string(i), holder);
            const float s = 10.0f * float(i + 1);
            w->transform().setPosition({12.0f * std::sin(s * 0.02f), 0.5f, s});
            path.emplace_back(w);
        }
        GameObject* car = engine.createObject("Car");
        car->transform().setPosition({0, 1, 0});
        car->addComponent<Rigidbody>()->mass = 1200;
        car->addComponent<BoxCollider>()->size = {1.8f, 0.8f, 4.2f};
        car->addComponent<CarController>();
        driver = car->addComponent<AIDriver>();
        driver->loop = true;  // never finishes: every step does the whole work
        driver->setWaypoints(std::move(path));
        engine.frame();  // everything starts
    }
};

void BM_AIDriverStep(benchmark::State& state) {
    Line line(static_cast<int>(state.range(0)));
    for (auto _ : state) line.driver->fixedUpdate();
    state.counters["resets"] = line.driver->resets();
}
BENCHMARK(BM_AIDriverStep)->Arg(25)->Arg(400);

}  // namespace
}  // namespace qv

// Each bench file is its own program (see CMakeLists.txt).
BENCHMARK_MAIN();
