// The physics phase of one fixed step (inputs to vehicles, pose sync in, Bullet step, pose sync
// out, trigger diff and reports) against a bare stepSimulation of the same world: 10 cars on a
// 20,000-triangle road with four trigger zones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/physics/bullet_world_internal.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/register_platform.h"
#include "platform/scene/scene_manager.h"
#include "platform/vehicle/car_controller.h"

namespace qv {
namespace {

class CountTriggers : public Component {
public:
    long reports = 0;
    void onTriggerEnter(Collider&) override { ++reports; }
    void onTriggerStay(Collider&) override { ++reports; }
    void onTriggerExit(Collider&) override { ++reports; }
};

struct Track {
    Engine engine;
    PhysicsWorld* world = nullptr;
    CountTriggers* counter = nullptr;
    int triangles = 0;
    std::vector<CarController*> cars;
    int carsOnRoad() const {
        int n = 0;
        for (CarController* c : cars) n += c->wheelsOnGround() > 0 ? 1 : 0;
        return n;
    }

    Track() {
        registerPlatformTypes(Registry::get());
        world = &installPhysics(engine);
        // Road: 100 x 100 quads of 3 m with gentle waves = 20,000 triangles.
        const int n = 100;
        const float cell = 3.0f, half = n * cell * 0.5f;
        std::vector<glm::vec3> v;
        std::vector<std::uint32_t> idx;
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                v.push_back({x * cell - half, 0.15f * std::sin(x * 0.7f) * std::cos(z * 0.5f),
                             z * cell - half});
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                const std::uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        triangles = int(idx.size() / 3);
        GameObject* road = engine.createObject("Road");
        road->addComponent<MeshCollider>()->setMesh(std::move(v), std::move(idx));

        // Four zones the first four cars drive in and out of.
        for (int i = 0; i < 4; ++i) {
            GameObject* z = engine.createObject("Zone" + std::to_string(i));
            z->transform().setPosition({-100.0f + 50.0f * float(i), 1.5f, -50.0f});
            auto* c = z->addComponent<BoxCollider>();
            c->size = {12, 3, 12};  // cars circle in and out of it
            c->isTrigger = true;
            if (i == 0) counter = z->addComponent<CountTriggers>();
        }
        // Ten cars circling at part throttle and full lock, far enough apart not to meet.
        for (int i = 0; i < 10; ++i) {
            GameObject* car = engine.createObject("Car" + std::to_string(i));
            car->transform().setPosition(
                {-100.0f + 50.0f * float(i % 5), 1.2f, i < 5 ? -50.0f : 50.0f});
            car->addComponent<Rigidbody>()->mass = 1200;
            auto* box = car->addComponent<BoxCollider>();
            box->size = {1.8f, 0.8f, 4.2f};
            box->center = {0, 0.6f, 0};
            auto* cc = car->addComponent<CarController>();
            cc->throttle = 0.4f;
            cc->steer = i % 2 ? 1.0f : -1.0f;
            cars.push_back(cc);
        }
        for (int i = 0; i < 200; ++i) world->fixedStep(0.02);  // settle and get going
    }
    void bareStep() { world->impl().world->stepSimulation(0.02f, 1, 0.02f); }
};

void BM_PhysicsPhase(benchmark::State& state) {
    Track t;
    for (auto _ : state) t.world->fixedStep(0.02);
    state.counters["cars_on_road"] = t.carsOnRoad();
    state.counters["triangles"] = t.triangles;
}

void BM_BareStepSimulation(benchmark::State& state) {
    Track t;
    for (auto _ : state) t.bareStep();
}

// Both on one world, alternating, so scene and cache state match; reports the ratio.
void BM_PhysicsPhaseOverBareStep(benchmark::State& state) {
    Track t;
    using Clock = std::chrono::steady_clock;
    double phase = 0, bare = 0;
    long n = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        t.world->fixedStep(0.02);
        const auto b = Clock::now();
        t.bareStep();
        const auto c = Clock::now();
        phase += std::chrono::duration<double, std::micro>(b - a).count();
        bare += std::chrono::duration<double, std::micro>(c - b).count();
        ++n;
    }
    state.counters["phase_us"] = phase / double(n);
    state.counters["bare_us"] = bare / double(n);
    state.counters["ratio"] = phase / bare;
    state.counters["trigger_reports"] = double(t.counter->reports);
    state.counters["cars_on_road"] = t.carsOnRoad();
}

}  // namespace
}  // namespace qv

BENCHMARK(qv::BM_PhysicsPhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(qv::BM_BareStepSimulation)->Unit(benchmark::kMicrosecond);
BENCHMARK(qv::BM_PhysicsPhaseOverBareStep)->Unit(benchmark::kMicrosecond);

// Each bench file is its own program (see CMakeLists.txt).
BENCHMARK_MAIN();
