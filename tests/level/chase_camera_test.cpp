#include "level/chase_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/vehicle/car_controller.h"
#include "register_all.h"

namespace qv {
namespace {

// A car whose body reports a set velocity (no physics world: nothing moves it) and the rig.
class ChaseCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        car_ = engine_->createObject("car");
        car_->setTag("Player");
        car_->transform().setPosition({10, 3, 20});
        body_ = car_->addComponent<Rigidbody>();
        rig_ = engine_->createObject("rig");
        rig_->transform().setPosition({10, 5, 14});
        cam_ = rig_->addComponent<ChaseCamera>();
        cam_->playerCar = car_;
    }
    // Roll of the camera in -180..180.
    float roll() const {
        const float z = rig_->transform().eulerAngles().z;
        return z > 180 ? z - 360 : z;
    }

    std::unique_ptr<Engine> engine_;
    GameObject* car_ = nullptr;
    GameObject* rig_ = nullptr;
    Rigidbody* body_ = nullptr;
    ChaseCamera* cam_ = nullptr;
};

TEST_F(ChaseCameraTest, ReversingFastSwingsTheCameraToTheFront) {
    struct Case {
        float forwardSpeed;  // m/s along the car's forward axis
        bool inFront;
    } cases[] = {{-5.0f, true}, {-3.0f, false}, {5.0f, false}};
    for (const Case& c : cases) {
        SetUp();
        body_->setVelocity({0, 0, c.forwardSpeed});
        engine_->runSeconds(12.0);
        const float dz = rig_->transform().position().z - car_->transform().position().z;
        EXPECT_NEAR(std::abs(dz), cam_->distance, 0.05f) << c.forwardSpeed;
        EXPECT_EQ(dz > 0, c.inFront) << c.forwardSpeed;
        // It looks at the car in either case.
        const glm::vec3 toCar = car_->transform().position() - rig_->transform().position();
        EXPECT_GT(glm::dot(glm::normalize(toCar), rig_->transform().forward()), 0.9f);
    }
}

TEST_F(ChaseCameraTest, HeightDropsOneUnitAtRestAndNoneFromSpeedTwenty) {
    struct Case {
        float speed;  // m/s; the camera's speed is three times this
        float aboveCar;
    } cases[] = {{0.0f, 1.0f}, {10.0f / 3.0f, 1.5f}, {7.0f, 2.0f}};
    for (const Case& c : cases) {
        SetUp();
        body_->setVelocity({0, 0, c.speed});
        engine_->runSeconds(12.0);
        EXPECT_NEAR(rig_->transform().position().y - car_->transform().position().y, c.aboveCar,
                    0.01f)
            << c.speed;
    }
}

TEST_F(ChaseCameraTest, RollFollowsTheSlideButStopsAtTenDegrees) {
    struct Case {
        float sideways;  // m/s along the car's x axis
        float tilt, roll;
    } cases[] = {{-4.0f, 4.0f, 4.0f},
                 {-20.0f, 20.0f, 10.0f},
                 {-60.0f, 35.0f, 10.0f},
                 {60.0f, -35.0f, -10.0f}};
    for (const Case& c : cases) {
        SetUp();
        body_->setVelocity({c.sideways, 0, 0});
        engine_->runSeconds(8.0);
        EXPECT_NEAR(cam_->tiltAngle(), c.tilt, 0.01f) << c.sideways;
        EXPECT_NEAR(roll(), c.roll, 0.01f) << c.sideways;
    }
}

TEST_F(ChaseCameraTest, TurnedCarIsReadInItsOwnAxes) {
    car_->transform().setEulerAngles({0, 90, 0});  // facing +x
    body_->setVelocity({-8, 0, 0});                // backwards in its own frame
    engine_->runSeconds(12.0);
    // Reversing at 8 m/s: the camera ends up on the car's front side (+x).
    EXPECT_GT(rig_->transform().position().x - car_->transform().position().x, 5.9f);
}

TEST_F(ChaseCameraTest, StandsStillWhileTheTimeScaleIsZero) {
    body_->setVelocity({-10, 0, 6});
    engine_->runSeconds(0.5);
    engine_->setTimeScale(0);
    const glm::vec3 pos = rig_->transform().position();
    const glm::quat rot = rig_->transform().rotation();
    const float tilt = cam_->tiltAngle();
    engine_->runSeconds(2.0);
    EXPECT_EQ(rig_->transform().position(), pos);
    EXPECT_NEAR(glm::dot(rig_->transform().rotation(), rot), 1.0f, 1e-5f);
    EXPECT_EQ(cam_->tiltAngle(), tilt);
}

TEST_F(ChaseCameraTest, AtRestWithSmoothRotationTheHeadingHolds) {
    engine_->frame();
    const float before = rig_->transform().eulerAngles().y;
    car_->transform().setEulerAngles({0, 120, 0});  // turned on the spot
    engine_->runSeconds(3.0);
    EXPECT_NEAR(rig_->transform().eulerAngles().y, before, 0.01f);
    EXPECT_EQ(cam_->rotationDamping, 0.0f);
}

TEST_F(ChaseCameraTest, WithoutATargetItFindsACarThenFollowsTheOneItIsGiven) {
    cam_->playerCar = nullptr;
    car_->setTag("Untagged");
    GameObject* other = engine_->createObject("other");
    auto* otherBody = other->addComponent<Rigidbody>();
    other->addComponent<CarController>();
    engine_->frame();
    EXPECT_EQ(cam_->playerCar.get(), other);  // found by its car controller at start
    EXPECT_EQ(cam_->playerRigid(), otherBody);
    cam_->playerCar = car_;  // the level controller hands over the chosen car
    engine_->frame();
    EXPECT_EQ(cam_->playerRigid(), body_);
}

TEST_F(ChaseCameraTest, NothingToFollowIsNoError) {
    engine_->destroyImmediate(car_);
    const glm::vec3 pos = rig_->transform().position();
    engine_->runFrames(5);
    EXPECT_EQ(rig_->transform().position(), pos);
    EXPECT_FALSE(cam_->playerCar);
}

// The same camera in a physics world, with things to stand between it and a parked car that
// faces +z: on open road it sits exactly where the formulas put it (6 m behind, 1 m up at rest).
class ChaseCameraComfortTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        engine_ = std::make_unique<Engine>();
        installPhysics(*engine_);
        car_ = engine_->createObject("car");
        car_->setTag("Player");
        car_->transform().setPosition({10, 3, 20});
        car_->addComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.0f};
        auto* body = car_->addComponent<Rigidbody>();
        body->setKinematic(true);
        rig_ = engine_->createObject("rig");
        rig_->transform().setPosition({10, 4, 14});
        cam_ = rig_->addComponent<ChaseCamera>();
        cam_->playerCar = car_;
    }
    GameObject* wall(const std::string& name, glm::vec3 at, glm::vec3 size) {
        GameObject* w = engine_->createObject(name);
        w->transform().setPosition(at);
        w->addComponent<BoxCollider>()->size = size;
        return w;
    }
    glm::vec3 camera() const { return rig_->transform().position(); }
    glm::vec3 target() const { return car_->transform().position() + glm::vec3(0, cam_->heightOffset, 0); }
    // The formulas' place for a car at rest with the camera settled behind it.
    glm::vec3 formulaPlace() const { return car_->transform().position() + glm::vec3(0, cam_->height - 1, -cam_->distance); }

    std::unique_ptr<Engine> engine_;
    GameObject* car_ = nullptr;
    GameObject* rig_ = nullptr;
    ChaseCamera* cam_ = nullptr;
};

TEST_F(ChaseCameraComfortTest, OnOpenRoadTheFormulasHoldExactly) {
    wall("farWall", {10, 3, 5}, {8, 8, 1});  // well behind the camera: nothing in between
    engine_->runSeconds(6.0);
    EXPECT_FALSE(cam_->pulledIn());
    EXPECT_NEAR(glm::distance(camera(), formulaPlace()), 0.0f, 1e-3f);
}

TEST_F(ChaseCameraComfortTest, SomethingInBetweenPullsTheCameraInOnlyWhileItStandsThere) {
    engine_->runSeconds(6.0);
    const glm::vec3 open = camera();
    // A wall across the road 4.5 m behind the car (its near face at 4.25 m).
    GameObject* w = wall("wall", {10, 3, 15.5f}, {8, 8, 0.5f});
    engine_->runFrames(2);
    EXPECT_TRUE(cam_->pulledIn());
    EXPECT_GT(camera().z, 15.75f + 0.2f) << "in front of the wall, not inside or behind it";
    EXPECT_NEAR(camera().x, 10.0f, 1e-3f) << "pulled straight in along the view";
    // Still looking at the car.
    EXPECT_GT(glm::dot(glm::normalize(target() - camera()), rig_->transform().forward()), 0.999f);
    engine_->destroyImmediate(w);
    engine_->frame();
    EXPECT_FALSE(cam_->pulledIn());
    EXPECT_NEAR(glm::distance(camera(), open), 0.0f, 1e-3f) << "back on the formulas at once";
}

TEST_F(ChaseCameraComfortTest, AnOpponentRightBehindLiftsTheCameraOverTheTail) {
    engine_->runSeconds(6.0);
    wall("opponent", {10, 3, 17.2f}, {1.8f, 2.4f, 1.0f});  // a van against the rear bumper
    engine_->runFrames(2);
    EXPECT_TRUE(cam_->pulledIn());
    EXPECT_GT(camera().y, car_->transform().position().y + 2.5f) << "above the car's roof";
    EXPECT_GT(glm::distance(camera(), target()), 2.5f) << "not sitting in the car";
    EXPECT_GT(glm::dot(glm::normalize(target() - camera()), rig_->transform().forward()), 0.999f);
}

TEST_F(ChaseCameraComfortTest, TheCameraNeverGoesUnderTheTerrain) {
    // Ground rising behind the car to 8 m, with no collider: only the height clamp can help.
    GameObject* ground = engine_->createObject("terrain");
    auto* t = ground->addComponent<Terrain>();
    t->size = {40, 1, 40};
    t->setFlat(3, 0);
    t->heights = {8, 8, 8, 0, 0, 0, 0, 0, 0};  // row z = 0 (behind) high, the rest low
    ground->transform().setPosition({-10, 0, 6});
    cam_->start();  // the camera learns of the terrain when it starts
    engine_->runSeconds(6.0);
    const float groundHere = t->sampleHeight(camera().x + 10, camera().z - 6);
    EXPECT_GE(camera().y, groundHere + ChaseCamera::kAboveGround - 1e-3f);
    EXPECT_TRUE(cam_->pulledIn());
}

TEST(AngleLerp, TakesTheShortWayRound) {
    struct Case {
        float a, b, t, expected;
    } cases[] = {{350, 10, 0.5f, 360}, {10, 350, 0.5f, 0},    {0, 180, 0.5f, 90},
                 {0, 190, 1.0f, -170}, {90, 90, 0.7f, 90},    {0, 100, 2.0f, 100},
                 {0, 100, -1.0f, 0},   {-720, 10, 1.0f, -710}};
    for (const Case& c : cases) EXPECT_NEAR(lerpAngle(c.a, c.b, c.t), c.expected, 1e-3f);
}

}  // namespace
}  // namespace qv
