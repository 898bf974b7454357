// How a race's cost grows with what is in it: a headless frame of one fixed step, and an
// offscreen frame at 640x360, with 5, 20 and 50 AI cars and with 1x, 4x and 16x the props.
// Each car is built as the course builder builds one (body, box, vehicle, AI driver on a lane of
// waypoints, pace and room keeping against every other car, course progress, a trigger under
// it like the stunt sensor); the props are roadside meshes, 240 at 1x, and a pile of 8 crates
// asleep on the road per 1x. Each family fits a complexity curve: "_BigO" is the cost per car
// (or per 1x of props) and "_RMS" how far the runs are from a straight line. Anything that
// grows faster than linearly (each opponent looks at every other car for room) shows there.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "level/course/course_progress.h"
#include "level/course/opponent_pace.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"
#include "register_all.h"

namespace qv {
namespace {

constexpr float kRing = 180.0f;  // radius of the circuit's centre line, metres
constexpr float kCell = 4.0f;    // ground grid
constexpr int kGrid = 110;       // cells a side: 24,200 triangles under the circuit

float groundHeight(float x, float z) {
    return 0.2f * std::sin(x * 0.05f) * std::cos(z * 0.04f);
}

glm::vec3 onRing(float angle, float radius) {
    const float x = radius * std::cos(angle), z = radius * std::sin(angle);
    return {x, groundHeight(x, z), z};
}

struct Race {
    Engine engine;
    Renderer* renderer = nullptr;
    std::vector<CarController*> cars;

    // One fixed step a frame, so a headless frame is a step and its updates.
    static EngineConfig config() {
        EngineConfig c;
        c.clock = std::make_unique<FixedClock>(0.02);
        return c;
    }

    Race(int carCount, int propScale, bool render) : engine(config()) {
        registerAllTypes();
        Assets::setRoot(QV_SOURCE_ASSETS);
        installPhysics(engine);
        std::string err;
        const auto prop = Assets::load<Material>("course_prop", err);
        const auto road = Assets::load<Material>("course_road", err);
        buildGround(road);
        const auto lanes = buildLanes();
        buildProps(propScale, prop);
        buildCars(carCount, lanes, prop);
        if (render) {
            GameObject* cam = engine.createObject("Camera");
            cam->addComponent<Camera>();
            // High over the circuit, so every car and prop is in view.
            cam->transform().setPosition({0, 330, -260});
            cam->transform().lookAt({0, 0, 0});
        }
        engine.runFrames(150);  // settle on the wheels, get going; the crates fall asleep
        if (render) {
            std::string why;
            auto backend = makeOffscreenBackend({640, 360}, why);
            if (!backend) return;
            renderer = engine.addSystem(std::make_unique<Renderer>(engine, std::move(backend)));
            engine.runFrames(3);  // meshes and textures uploaded before the timed frames
        }
    }

    void buildGround(const Asset<Material>& material) {
        std::vector<glm::vec3> v;
        std::vector<std::uint32_t> idx;
        auto mesh = std::make_shared<Mesh>();
        const float half = kGrid * kCell * 0.5f;
        auto at = [&](int x, int z) {
            const float px = x * kCell - half, pz = z * kCell - half;
            return glm::vec3(px, groundHeight(px, pz), pz);
        };
        for (int z = 0; z <= kGrid; ++z)
            for (int x = 0; x <= kGrid; ++x) v.push_back(at(x, z));
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x) {
                const std::uint32_t a = z * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1,
                                    d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
                mesh->addQuad(at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x + 1, z), {0, 1, 0});
            }
        GameObject* ground = engine.createObject("Road");
        ground->setTag("road");
        ground->addComponent<MeshCollider>()->setMesh(std::move(v), std::move(idx));
        ground->addComponent<MeshFilter>()->setMesh(mesh);
        ground->addComponent<MeshRenderer>()->sharedMaterial = material;
    }

    // Two lanes of waypoints round the ring, 10 m apart, as the course builder lays them.
    std::vector<std::vector<Ref<GameObject>>> buildLanes() {
        std::vector<std::vector<Ref<GameObject>>> lanes(2);
        const int n = int(2 * 3.14159f * kRing / 10.0f);
        for (int lane = 0; lane < 2; ++lane) {
            GameObject* holder = engine.createObject(lane ? "LaneRight" : "LaneLeft");
            for (int i = 0; i < n; ++i) {
                GameObject* w = engine.createObject("W" + std::to_string(i), holder);
                const float a = 2 * 3.14159f * float(i) / float(n);
                w->transform().setPosition(onRing(a, kRing + (lane ? 2.5f : -2.5f)) +
                                           glm::vec3(0, 0.5f, 0));
                lanes[std::size_t(lane)].emplace_back(w);
            }
        }
        return lanes;
    }

    void buildProps(int scale, const Asset<Material>& material) {
        GameObject* props = engine.createObject("Props");
        for (int i = 0; i < 240 * scale; ++i) {
            // Off the road either side, scattered round the ring.
            const float a = 2 * 3.14159f * std::fmod(float(i) * 0.618034f, 1.0f);
            const float r = kRing + (i % 2 ? 1.0f : -1.0f) * (14.0f + float(i * 7 % 60));
            GameObject* p = engine.createObject("Prop", props);
            auto* f = p->addComponent<MeshFilter>();
            f->shape = i % 3 ? "box" : "cylinder";
            f->size = {1.5f, 3.0f + float(i % 5), 1.5f};
            p->transform().setPosition(onRing(a, r) + glm::vec3(0, f->size.y * 0.5f, 0));
            p->addComponent<MeshRenderer>()->sharedMaterial = material;
        }
        // Piles of loose crates beside the lanes, left to fall asleep.
        for (int pile = 0; pile < scale; ++pile)
            for (int k = 0; k < 8; ++k) {
                const float a = 2 * 3.14159f * (float(pile) + 0.5f) / float(scale) + 0.004f * k;
                GameObject* c = engine.createObject("crate", props);
                c->transform().setPosition(onRing(a, kRing + 7.0f + float(k % 2) * 1.5f) +
                                           glm::vec3(0, 0.62f, 0));
                c->addComponent<BoxCollider>()->size = {1.2f, 1.2f, 1.2f};
                c->addComponent<Rigidbody>()->mass = 25;
                c->addComponent<MeshFilter>()->size = {1.2f, 1.2f, 1.2f};
                c->addComponent<MeshRenderer>()->sharedMaterial = material;
            }
    }

    void buildCars(int count, const std::vector<std::vector<Ref<GameObject>>>& lanes,
                   const Asset<Material>& material) {
        std::vector<Ref<GameObject>> everyone;
        std::vector<GameObject*> made;
        for (int i = 0; i < count; ++i) {
            const int lane = i % 2;
            const float a = 2 * 3.14159f * float(i / 2) / float((count + 1) / 2);
            GameObject* car = engine.createObject("car" + std::to_string(i));
            car->setActive(false);
            car->transform().setPosition(onRing(a, kRing + (lane ? 2.5f : -2.5f)) +
                                         glm::vec3(0, 0.9f, 0));
            car->transform().setRotation(
                glm::angleAxis(-a, glm::vec3(0, 1, 0)));  // along the ring, anticlockwise
            car->addComponent<Rigidbody>()->mass = 1200;
            auto* box = car->addComponent<BoxCollider>();
            box->size = {1.8f, 1.2f, 4.2f};
            box->center = {0, 0.8f, 0};
            auto* cc = car->addComponent<CarController>();
            cc->axleHeight = 0.5f;
            auto* ai = car->addComponent<AIDriver>();
            ai->setWaypoints(lanes[std::size_t(lane)]);
            car->addComponent<CourseProgress>();
            car->addComponent<MeshFilter>()->size = {1.8f, 1.2f, 4.2f};
            car->addComponent<MeshRenderer>()->sharedMaterial = material;
            GameObject* sensor = engine.createObject("stuntSensor", car);
            sensor->transform().setLocalPosition({0, -0.3f, 0});
            auto* s = sensor->addComponent<BoxCollider>();
            s->isTrigger = true;
            s->size = {1.6f, 0.6f, 3.8f};
            everyone.emplace_back(car);
            made.push_back(car);
            cars.push_back(cc);
        }
        for (GameObject* car : made) {
            auto* pace = car->addComponent<OpponentPace>();
            pace->players = {everyone.front()};
            pace->rivals = everyone;
            car->setActive(true);
        }
    }

    int moving() const {
        int n = 0;
        for (const CarController* c : cars) n += c->speed() > 3.0f ? 1 : 0;
        return n;
    }
};

void report(benchmark::State& state, const Race& race, int n) {
    state.SetComplexityN(n);
    state.counters["moving_cars"] = double(race.moving());
    if (race.renderer) state.counters["triangles"] = double(race.renderer->stats().triangles);
}

void BM_RaceStepByCars(benchmark::State& state) {
    const int cars = int(state.range(0));
    Race race(cars, 1, false);
    for (auto _ : state) race.engine.frame();
    report(state, race, cars);
}

void BM_RaceStepByProps(benchmark::State& state) {
    const int scale = int(state.range(0));
    Race race(5, scale, false);
    for (auto _ : state) race.engine.frame();
    report(state, race, scale);
}

void BM_RaceFrameByCars(benchmark::State& state) {
    const int cars = int(state.range(0));
    Race race(cars, 1, true);
    if (!race.renderer) return state.SkipWithError("no GL context for an offscreen frame");
    for (auto _ : state) race.engine.frame();
    report(state, race, cars);
}

void BM_RaceFrameByProps(benchmark::State& state) {
    const int scale = int(state.range(0));
    Race race(5, scale, true);
    if (!race.renderer) return state.SkipWithError("no GL context for an offscreen frame");
    for (auto _ : state) race.engine.frame();
    report(state, race, scale);
}

}  // namespace
}  // namespace qv

BENCHMARK(qv::BM_RaceStepByCars)
    ->Arg(5)
    ->Arg(20)
    ->Arg(50)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(qv::BM_RaceStepByProps)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(qv::BM_RaceFrameByCars)
    ->Arg(5)
    ->Arg(20)
    ->Arg(50)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(qv::BM_RaceFrameByProps)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each bench file is its own program (see CMakeLists.txt).
BENCHMARK_MAIN();
