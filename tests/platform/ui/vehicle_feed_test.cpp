// The on-screen controls, the wheel and the tilt reach the player's car through the vehicle
// input mapper, in each steering mode.
#include "app/ui_install.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/register_platform.h"
#include "platform/ui/drive_controls.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/vehicle_input.h"
#include "platform/window/tilt_source.h"
#include "ui_fixture.h"

namespace qv::test {
namespace {

class VehicleFeed : public UiTest {
protected:
    void SetUp() override {
        registerPlatformTypes(Registry::get());
        engine->provide<TiltSource>(tilt);
        installUi(*engine);
        auto* right =
            element("SteerRight", nullptr, {200, 560}, {150, 150})->addComponent<DriveButton>();
        right->action = "steerRight";
        element("Accelerate", nullptr, {1100, 560}, {150, 150})
            ->addComponent<DriveButton>()
            ->action = "accelerate";
        wheelObj = element("Wheel", nullptr, {500, 400}, {200, 200});  // centre 600,500
        wheelObj->addComponent<SteeringWheel>()->maxAngle = 180;
        engine->frame();
    }
    void TearDown() override {
        VehicleSettings::steerByTilt = VehicleSettings::steerByWheel = false;
    }
    VehicleCommand command() { return playerVehicleInput(*engine).read(engine->input()); }
    std::shared_ptr<ScriptedTilt> tilt = std::make_shared<ScriptedTilt>();
    GameObject* wheelObj = nullptr;
};

TEST_F(VehicleFeed, EachSteeringModeReadsItsOwnControl) {
    tilt->setRoll(-16);                                 // tilted left by half lock
    input->touch(1, {600, 420}, Touch::Phase::Began);   // grab the wheel at the top
    input->touch(2, {275, 635}, Touch::Phase::Began);   // hold steer right
    input->touch(3, {1175, 635}, Touch::Phase::Began);  // hold accelerate
    engine->frame();
    input->touch(1, {680, 500}, Touch::Phase::Moved);  // a quarter turn right
    engine->frame();
    struct Mode {
        const char* name;
        bool byWheel, byTilt;
        float steer;
    };
    // The pads always count (they are hidden by the scene in the other modes); the wheel and
    // the tilt only in their own mode.
    const Mode modes[] = {
        {"default controls", false, false, 1.0f},
        {"wheel", true, false, 1.0f},  // pad 1 + wheel 0.5, clamped
        {"tilt", false, true, 0.5f},   // pad 1 - tilt 0.5
    };
    for (const Mode& m : modes) {
        VehicleSettings::steerByWheel = m.byWheel;
        VehicleSettings::steerByTilt = m.byTilt;
        const VehicleCommand c = command();
        EXPECT_NEAR(c.steer, m.steer, 1e-3) << m.name;
        EXPECT_FLOAT_EQ(c.throttle, 1) << m.name;
    }
    // With the pad lifted, the wheel and the tilt steer on their own.
    input->touch(2, {275, 635}, Touch::Phase::Ended);
    engine->frame();
    VehicleSettings::steerByWheel = true;
    VehicleSettings::steerByTilt = false;
    EXPECT_NEAR(command().steer, 0.5f, 1e-3);
    VehicleSettings::steerByWheel = false;
    VehicleSettings::steerByTilt = true;
    EXPECT_NEAR(command().steer, -0.5f, 1e-3);
}

TEST_F(VehicleFeed, HoldingAccelerateDrivesThePlayersCar) {
    installPhysics(*engine);
    GameObject* floor = engine->createObject("Floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {200, 1, 200};
    GameObject* car = engine->createObject("Car");
    car->transform().setPosition({0, 1, 0});
    car->addComponent<Rigidbody>()->mass = 1200;
    auto* body = car->addComponent<BoxCollider>();
    body->size = {1.8f, 0.8f, 4.2f};
    body->center = {0, 0.6f, 0};
    auto* cc = car->addComponent<CarController>();
    cc->playerControlled = true;
    engine->runSeconds(1);  // settle
    input->touch(3, {1175, 635}, Touch::Phase::Began);
    engine->runSeconds(2);
    EXPECT_GT(cc->speed(), 5.0f);
    EXPECT_GT(car->transform().position().z, 4.0f);
}

}  // namespace
}  // namespace qv::test
