// How the six garage cars answer the keys, driven by scripted keys on a flat floor: a short tap
// at 100 km/h is a small correction, the car stops turning soon after the key goes up, and
// full lock at top speed is gentle enough for the tightest bend of any course, without a spin.
// And each of them, driven at a clean run's pace, stays on its wheels over every kind of stunt
// piece a course lays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "game_data/car_catalog.h"
#include "level/car_recovery.h"
#include "level/course/car_body.h"
#include "level/course/course_builder.h"
#include "level/course/course_progress.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/autodrive.h"
#include "platform/vehicle/car_controller.h"
#include "register_all.h"

namespace qv {
namespace {

float headingOf(const GameObject& o) {
    const glm::vec3 f = o.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// Smallest radius of any course's bends: the circle through three neighbouring control points
// of its centre line (the road is a smooth curve through them).
float tightestBend() {
    float tightest = 1e9f;
    for (int n = 1; n <= 8; ++n) {
        std::ifstream in(std::string(QV_SOURCE_ASSETS) + "/courses/course" + std::to_string(n) +
                         ".json");
        const nlohmann::json d = nlohmann::json::parse(in);
        std::vector<glm::vec2> p;
        for (const auto& q : d.at("points")) p.emplace_back(q[0].get<float>(), q[1].get<float>());
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            const glm::vec2 a = p[i - 1], b = p[i], c = p[i + 1];
            const float area2 = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
            if (area2 > 1e-3f)
                tightest = std::min(tightest, glm::length(b - a) * glm::length(c - b) *
                                                  glm::length(a - c) / (2.0f * area2));
        }
    }
    return tightest;
}

class GarageCar : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        Assets::setRoot(QV_SOURCE_ASSETS);
        registerAllTypes();
        installPhysics(engine);
        input = new ScriptedInput;
        engine.setInputSource(std::unique_ptr<InputSource>(input));
        // Tiles, not one vast box: Bullet's ray against a box loses precision far from its
        // centre, and the wheels' rays would miss the floor.
        for (int x = -2; x <= 2; ++x)
            for (int z = -6; z <= 14; ++z) {
                GameObject* tile = engine.createObject("Floor");
                tile->transform().setPosition({x * 200.0f, -0.5f, z * 200.0f});
                tile->addComponent<BoxCollider>()->size = {200, 1, 200};
            }
        car = engine.createObject("Car");
        car->setActive(false);
        car->transform().setPosition({0, 1.5f, -1000});
        car->addComponent<Rigidbody>()->mass = 1200;
        car->addComponent<BoxCollider>();
        car->addComponent<CarBody>()->style = carSpec(GetParam())->style;
        controller = car->addComponent<CarController>();
        controller->playerControlled = true;
        car->setActive(true);
        engine.runSeconds(1.0);
    }
    // Full throttle until the car goes `kmh`, then the throttle that holds it there.
    bool reach(float kmh, float seconds = 40) {
        input->hold("up");
        for (double until = engine.time() + seconds; engine.time() < until;) {
            engine.frame();
            if (controller->speedKmh() >= kmh) return true;
        }
        return false;
    }
    Engine engine;
    ScriptedInput* input = nullptr;
    GameObject* car = nullptr;
    CarController* controller = nullptr;
};

TEST_P(GarageCar, ATapAt100KmhIsASmallCorrectionThatEndsWhenTheKeyGoesUp) {
    ASSERT_TRUE(reach(100));
    for (const char* key : {"left", "right"}) {
        SCOPED_TRACE(key);
        const float before = headingOf(*car);
        input->hold(key);
        engine.runSeconds(0.1);
        input->release(key);
        engine.runSeconds(0.3);
        const float settled = headingOf(*car);
        engine.runSeconds(0.7);
        EXPECT_LE(std::abs(std::remainder(headingOf(*car) - before, 360.0f)), 4.0f);
        EXPECT_GT(std::abs(std::remainder(headingOf(*car) - before, 360.0f)), 0.3f)
            << "a tap steers";
        EXPECT_LT(std::abs(std::remainder(headingOf(*car) - settled, 360.0f)), 0.15f)
            << "still turning 0.3 s after the key went up";
    }
}

TEST_P(GarageCar, FullLockAtTopSpeedTakesTheTightestBendWithoutASpin) {
    const CarSpec& spec = *carSpec(GetParam());
    reach(spec.topSpeed * 3.6f * 0.97f);
    const float v = controller->speed();
    ASSERT_GT(v, spec.topSpeed * 0.9f);
    input->hold("left");
    engine.runSeconds(1.0);  // into the turn
    const float startHeading = headingOf(*car);
    float worstSlip = 0;
    for (int i = 0; i < 120; ++i) {  // 2 s of turning
        engine.frame();
        const glm::vec3 vel = car->getComponent<Rigidbody>()->velocity();
        const glm::vec3 f = car->transform().forward();
        const float slip = glm::degrees(std::acos(std::clamp(
            glm::dot(glm::normalize(glm::vec2(vel.x, vel.z)), glm::normalize(glm::vec2(f.x, f.z))),
            -1.0f, 1.0f)));
        worstSlip = std::max(worstSlip, slip);
    }
    const float turned = std::abs(std::remainder(headingOf(*car) - startHeading, 360.0f));
    const float radius = controller->speed() * 2.0f / glm::radians(std::max(turned, 0.01f));
    // The car follows a bend of the tightest radius inside a 14 m road: its own circle at full
    // lock lies within the bend's centre line plus the 7 m to the outer edge.
    EXPECT_LT(radius, tightestBend() + 7.0f) << "turned " << turned << " deg in 2 s";
    EXPECT_LT(worstSlip, 15.0f) << "sliding sideways";
    EXPECT_GT(car->transform().up().y, 0.95f);
    EXPECT_EQ(controller->wheelsOnGround(), 4);
}

INSTANTIATE_TEST_SUITE_P(SixCars, GarageCar, ::testing::Range(1, 7),
                         [](const auto& info) { return std::string(carSpec(info.param)->style); });

// Mesa Madness lays all nine kinds of piece. The car is driven by the AI at a clean run's pace,
// which takes each piece at the speed the course asks for it.
class StuntCar : public ::testing::TestWithParam<int> {};

TEST_P(StuntCar, StaysOnItsWheelsOverEveryKindOfStuntPiece) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    Engine engine;
    installPhysics(engine);
    GameObject* o = engine.createObject("Builder");
    o->setActive(false);
    auto* course = o->addComponent<CourseBuilder>();
    course->course = "course8";
    GameObject* car = engine.createObject("Car");
    car->setActive(false);
    car->addComponent<CarBody>()->style = carSpec(GetParam())->style;
    car->addComponent<Rigidbody>();
    car->addComponent<BoxCollider>();
    auto* controller = car->addComponent<CarController>();
    auto* ai = car->addComponent<AIDriver>();
    course->playerCars = {Ref<GameObject>(car)};
    o->setActive(true);
    car->setActive(true);
    setCleanRunPace(*ai);
    ASSERT_TRUE(course->built());
    const auto* progress = car->getComponent<CourseProgress>();
    const auto* recovery = car->getComponent<CarRecovery>();
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(recovery, nullptr);

    struct Passage {
        float leastUp = 1;  // the car's up axis, lowest while on the piece
        int resets = 0;
        bool reached = false, left = false;
    };
    const auto& pieces = course->features();
    std::vector<Passage> passed(pieces.size());
    for (int frame = 0; frame < 60 * 150 && progress->fraction() < 1.0f; ++frame) {
        const int resetsBefore = recovery->resets();
        engine.frame();
        const float s = progress->distance();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // From the run-up to the car settling after it.
            if (s < pieces[i].from - 5.0f || s > pieces[i].to + 20.0f) continue;
            Passage& p = passed[i];
            p.reached = true;
            p.leastUp = std::min(p.leastUp, car->transform().up().y);
            p.resets += recovery->resets() - resetsBefore;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (s > pieces[i].to + 20.0f) passed[i].left = true;
    }
    std::set<std::string> kinds;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i].kind + " at " + std::to_string(int(pieces[i].from)) + " m");
        kinds.insert(pieces[i].kind);
        EXPECT_TRUE(passed[i].reached && passed[i].left) << "never got past it";
        // A loop turns the car over on purpose; everywhere else it stays near level.
        if (pieces[i].kind != "loop" && pieces[i].kind != "corkscrew")
            EXPECT_GT(passed[i].leastUp, 0.6f) << "tipped beyond 53 degrees";
        EXPECT_EQ(passed[i].resets, 0) << "put back on the road";
    }
    EXPECT_EQ(kinds.size(), 9u) << "the course lays nine kinds, a loop among them";
    EXPECT_GE(progress->fraction(), 1.0f)
        << "finish not reached, " << recovery->resets() << " resets";
    EXPECT_GT(controller->wheelsOnGround(), 2);
}

// Under the sanitizers a whole course costs many times as much: two cars of the six there.
std::vector<int> stuntCars() {
#ifdef QV_SANITIZED
    return {1, 6};
#else
    return {1, 2, 3, 4, 5, 6};
#endif
}

INSTANTIATE_TEST_SUITE_P(SixCars, StuntCar, ::testing::ValuesIn(stuntCars()),
                         [](const auto& info) { return std::string(carSpec(info.param)->style); });

}  // namespace
}  // namespace qv
