// The player's car on the real first course: a car in trouble (on its roof, wedged on the
// rail, out in the field) comes back onto the road by itself within 4 s and at once on R,
// facing along the road, with nothing added to the stunt counter and never past the finish;
// a car left alone is still, and so is the camera behind it.
#include "level/car_recovery.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game_data/level_loader.h"
#include "level/chase_camera.h"
#include "level/course/course_builder.h"
#include "level/course/course_progress.h"
#include "level/hud/stunt_counter.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/kv_store.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/autodrive.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/key_bindings.h"
#include "register_all.h"

namespace qv {
namespace {

float headingOf(const Transform& t) {
    const glm::vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

class FirstCourse : public ::testing::Test {
protected:
    void SetUp() override {
        Assets::setRoot(QV_SOURCE_ASSETS);
        registerAllTypes();
        installPhysics(engine);
        input = new ScriptedInput;
        engine.setInputSource(std::unique_ptr<InputSource>(input));
        LevelLoader::scene = 1;
        engine.store().setInt("car", 1);
        ASSERT_TRUE(engine.scenes().loadNow("scene1"));
        engine.runSeconds(4.6);  // through the countdown
        course = engine.findObjectOfType<CourseBuilder>();
        carObject = engine.find("car1", true);
        ASSERT_NE(course, nullptr);
        ASSERT_NE(carObject, nullptr);
        car = carObject->getComponent<CarController>();
        recovery = carObject->getComponent<CarRecovery>();
        progress = carObject->getComponent<CourseProgress>();
        ASSERT_NE(recovery, nullptr);
        ASSERT_NE(progress, nullptr);
        ASSERT_FALSE(car->body()->isKinematic());
    }
    // On its wheels on the asphalt, pointing along the road.
    ::testing::AssertionResult onTheRoad() const {
        const glm::vec3 p = carObject->transform().position();
        float away = 0;
        const PathSample& near =
            course->path().samples()[std::size_t(course->path().nearest(p, &away))];
        const glm::vec3 f = carObject->transform().forward();
        const float along = glm::dot(glm::normalize(glm::vec2(f.x, f.z)),
                                     glm::normalize(glm::vec2(near.forward.x, near.forward.z)));
        if (away > near.width * 0.5f - 1.0f)
            return ::testing::AssertionFailure() << away << " m from the centre line";
        if (std::abs(p.y - near.centre.y) > 2.0f)
            return ::testing::AssertionFailure() << p.y - near.centre.y << " m above the road";
        if (carObject->transform().up().y < 0.95f)
            return ::testing::AssertionFailure()
                   << "tilted, up.y " << carObject->transform().up().y;
        if (car->wheelsOnGround() < 4)
            return ::testing::AssertionFailure() << car->wheelsOnGround() << " wheels down";
        if (along < 0.98f) return ::testing::AssertionFailure() << "facing " << along << " along";
        return ::testing::AssertionSuccess();
    }
    // Puts the car at `s` along the road, `lateral` metres right, turned `yaw` degrees from the
    // road and `roll` degrees about its own length, `up` metres above the road.
    // With `onTheGround`, `up` counts from the terrain even where the road runs above it.
    void place(float s, float lateral, float yaw, float roll, float up, bool onTheGround = false) {
        const PathSample at = course->path().at(s);
        const float h = glm::degrees(std::atan2(at.forward.x, at.forward.z));
        const glm::quat r = glm::angleAxis(glm::radians(h + yaw), glm::vec3(0, 1, 0)) *
                            glm::angleAxis(glm::radians(roll), glm::vec3(0, 0, 1));
        glm::vec3 p = at.centre + at.right * lateral + glm::vec3(0, up, 0);
        p.y = onTheGround ? course->groundHeight(p.x, p.z) + up
                          : std::max(p.y, course->groundHeight(p.x, p.z) + up);
        car->resetTo(p, r);
    }

    Engine engine;
    ScriptedInput* input = nullptr;
    CourseBuilder* course = nullptr;
    GameObject* carObject = nullptr;
    CarController* car = nullptr;
    CarRecovery* recovery = nullptr;
    CourseProgress* progress = nullptr;
};

TEST_F(FirstCourse, ACarInTroubleIsBackOnTheRoadWithin4sWithoutAKey) {
    struct Case {
        const char* name;
        float s, lateral, yaw, roll, up;
        bool onTheGround;
    };
    const Case cases[] = {
        // Flat stretches of the first course, away from its zones and jumps.
        {"on its roof", 800, 0, 0, 180, 1.5f, false},
        {"wedged nose-first against the rail", 900, 5.2f, 80, 0, 0.8f, false},
        {"out in the field", 1000, 22, 30, 0, 1.0f, false},
        // Fallen off the raised stretch on pillars and standing under its deck.
        {"under the deck where the raised road comes down", 724, 0, 10, 0, 0.8f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int resetsBefore = recovery->resets();
        place(c.s, c.lateral, c.yaw, c.roll, c.up, c.onTheGround);
        engine.runSeconds(1.0);
        EXPECT_FALSE(onTheRoad()) << "the case must start in trouble";
        // Frame by frame to the reset: from then on the stunt counter stands still.
        int atReset = -1;
        for (int frame = 0; frame < 180 && atReset < 0; ++frame) {
            engine.frame();
            if (recovery->resets() > resetsBefore) atReset = StuntCounter::scoreadd;
        }
        ASSERT_GE(atReset, 0) << "no reset within 4 s; in trouble for " << recovery->troubleFor()
                              << " s, up.y " << carObject->transform().up().y << ", resets "
                              << recovery->resets();
        engine.runSeconds(1.0);
        EXPECT_TRUE(onTheRoad());
        EXPECT_EQ(recovery->resets(), resetsBefore + 1);
        EXPECT_EQ(StuntCounter::scoreadd, atReset) << "the drop back onto the road is no stunt";
        EXPECT_LT(progress->distance(), course->finishDistance());
    }
}

// With the autodrive at the wheel the car comes back the way a player's does, and the driver
// picks up the road from where the reset put it.
TEST_F(FirstCourse, AnAutodrivenCarInTroubleIsPutBackByTheSameResetAndDrivesOn) {
    auto* ai = carObject->addComponent<AIDriver>();
    std::vector<Ref<GameObject>> path;
    for (GameObject* w : course->waypoints()) path.emplace_back(w);
    ai->setWaypoints(path);
    ai->loop = false;
    setCleanRunPace(*ai);
    place(800, 0, 0, 180, 1.5f);  // on its roof
    engine.runSeconds(4.0);
    EXPECT_EQ(recovery->resets(), 1);
    EXPECT_EQ(ai->resets(), 0) << "the driver put the car back itself";
    const float from = progress->distance();
    engine.runSeconds(4.0);
    EXPECT_GT(carObject->transform().up().y, 0.9f);
    EXPECT_LT(progress->offset(), 5.0f) << "off the road";
    EXPECT_GT(progress->distance(), from + 40.0f) << "the driver did not drive on";
}

TEST_F(FirstCourse, RPutsTheCarBackAtOnceAndNeverPastTheFinish) {
    place(1100, 30, 120, 90, 1.0f);  // on its side in the field
    engine.runSeconds(0.5);
    input->pressOnce("r");
    engine.runSeconds(0.6);  // the drop onto the road
    EXPECT_TRUE(onTheRoad());
    EXPECT_EQ(recovery->resets(), 1);
    EXPECT_NEAR(progress->distance(), 1100, 40);

    // Beside the finish arch: the way back lands short of the finish volume.
    place(course->finishDistance() + 5, 25, 0, 0, 1.0f);
    engine.runSeconds(0.3);
    input->pressOnce("r");
    engine.runSeconds(0.6);
    EXPECT_TRUE(onTheRoad());
    EXPECT_LT(progress->distance(), course->finishDistance() - 20);
    EXPECT_EQ(engine.timeScale(), 1.0) << "no finish was reached";
}

// The reset goes with the key the player chose for it, and with the pad's Y whatever that is.
TEST_F(FirstCourse, TheResetKeyIsThePlayersToMoveAndThePadsYAlwaysResets) {
    KeyBindings& keys = activeKeyBindings();
    const KeyBindings before = keys;
    keys = KeyBindings::fromMap({{"reset", {"t"}}});
    place(1100, 30, 120, 90, 1.0f);
    engine.runSeconds(0.3);
    input->pressOnce("r");
    engine.runSeconds(0.3);
    EXPECT_EQ(recovery->resets(), 0) << "R resets no more";
    input->pressOnce("t");
    engine.runSeconds(0.6);
    EXPECT_EQ(recovery->resets(), 1);
    EXPECT_TRUE(onTheRoad());
    place(1100, 30, 120, 90, 1.0f);
    engine.runSeconds(0.3);
    input->pressOnce("pad_y");
    engine.runSeconds(0.6);
    EXPECT_EQ(recovery->resets(), 2);
    EXPECT_TRUE(onTheRoad());
    keys = before;
}

TEST_F(FirstCourse, AResetNeverLandsOnAnotherCar) {
    glm::vec3 spot;
    glm::quat facing;
    place(1100, 30, 0, 0, 1.0f);
    engine.runSeconds(0.2);
    ASSERT_TRUE(recovery->resetPose(carObject->transform().position(), spot, facing));
    GameObject* rival = engine.find("ai1", true);
    ASSERT_NE(rival, nullptr);
    rival->getComponent<CarController>()->resetTo(spot, facing);  // parked on the reset spot
    rival->getComponent<Rigidbody>()->setKinematic(true);
    input->pressOnce("r");
    engine.runSeconds(0.8);
    EXPECT_GT(glm::length(carObject->transform().position() - rival->transform().position()), 5.0f);
    EXPECT_TRUE(onTheRoad());
}

TEST_F(FirstCourse, OnceACheckpointIsPassedResetsGoBackToIt) {
    GameObject* gate = engine.find("Checkpoint01", true);
    ASSERT_NE(gate, nullptr);
    const float gateAt =
        course->path()
            .samples()[std::size_t(course->path().nearest(gate->transform().position()))]
            .s;
    // Down the first straight, through the first gate and no further.
    input->hold("up");
    for (int frame = 0; frame < 720 && progress->distance() < gateAt + 10.0f; ++frame)
        engine.frame();
    input->release("up");
    ASSERT_GT(progress->distance(), gateAt) << "the car never reached the first checkpoint";
    place(1100, 30, 0, 0, 1.0f);
    engine.runSeconds(0.3);
    input->pressOnce("r");
    engine.runSeconds(0.8);
    EXPECT_TRUE(onTheRoad());
    EXPECT_GE(recovery->resets(), 1);
    EXPECT_LT(std::abs(progress->distance() - gateAt), 15.0f)
        << "reset to " << progress->distance() << " m, the gate is at " << gateAt << " m";
}

TEST_F(FirstCourse, ACarLeftAloneIsStillAndSoIsTheCameraBehindIt) {
    // Released on the grid, the idle car settles; after 2 s it reports rest exactly.
    engine.runSeconds(2.0);
    EXPECT_LT(glm::length(car->body()->velocity()), 0.01f);
    EXPECT_LT(std::abs(car->speed()), 0.01f);
    EXPECT_TRUE(onTheRoad());
    GameObject* rig = engine.findWithTag("MainCameraRig");
    ASSERT_NE(rig, nullptr);
    const float heading = headingOf(rig->transform());
    const glm::vec3 carAt = carObject->transform().position();
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 240; ++i) {  // 4 s
        engine.frame();
        const float d = headingOf(rig->transform()) - heading;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    EXPECT_LT(high - low, 0.1f) << "the camera creeps round a parked car";
    EXPECT_LT(glm::length(carObject->transform().position() - carAt), 0.001f);
    // One unit lower than the specified height at rest.
    const ChaseCamera* chase = rig->getComponent<ChaseCamera>();
    ASSERT_NE(chase, nullptr);
    EXPECT_NEAR(rig->transform().position().y, carAt.y + chase->height - 1.0f, 0.01f);
}

}  // namespace
}  // namespace qv
