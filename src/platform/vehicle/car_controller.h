#pragma once
// The vehicle package: a Bullet raycast vehicle on the car's rigid body, driven by throttle,
// brake, steer and handbrake (each -1..1). Parameters are fields so every car can differ.
// The chase camera finds a car as "an object that carries the car controller".
#include <glm/glm.hpp>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;
class Rigidbody;
struct VehicleImpl;

class CarController : public Component {
public:
    CarController();
    ~CarController() override;

    // --- inputs, -1..1 (clamped); held until changed -------------------------------------
    float throttle = 0;   // forward drive; negative reverses
    float brake = 0;      // 0..1 service brake
    float steer = 0;      // -1 full left, +1 full right
    float handbrake = 0;  // 0..1, rear wheels
    // When true, the controller reads its inputs each step from the VehicleInput mapper.
    bool playerControlled = false;

    // --- engine and brakes ---------------------------------------------------------------
    float maxEngineForce = 6000.0f;    // newtons at standstill (split over driven wheels)
    float topSpeed = 40.0f;            // m/s; force falls to zero there
    float reverseSpeed = 10.0f;        // m/s
    float maxBrakeForce = 20000.0f;    // brake strength over all four wheels, about newtons
    float handbrakeForce = 8000.0f;    // newtons on the rear wheels
    float rollingResistance = 300.0f;  // newtons with no input, so a car coasts to rest
    bool rearWheelDrive = false;       // false: all four wheels driven

    // --- steering --------------------------------------------------------------------------
    float maxSteerAngle = 32.0f;       // degrees at standstill
    float highSpeedSteerAngle = 8.0f;  // degrees at topSpeed
    float steerSpeed = 4.0f;           // how fast the wheels turn, 1/s of full lock

    // --- chassis and wheels (local frame: x right, y up, z forward) -------------------------
    float wheelRadius = 0.4f;
    float wheelWidth = 0.3f;
    float trackWidth = 1.6f;       // left to right wheel centres
    float wheelBase = 2.6f;        // front to rear axle
    float axleHeight = 0.1f;       // connection point height relative to the object origin
    float frontAxleOffset = 0.0f;  // shifts both axles along z
    float suspensionRestLength = 0.35f;
    float suspensionStiffness = 30.0f;
    float suspensionDampingRelaxation = 3.0f;
    float suspensionDampingCompression = 4.4f;
    float maxSuspensionTravel = 0.3f;  // metres
    float maxSuspensionForce = 60000.0f;
    float frictionSlip = 2.2f;  // tyre grip
    float rearFrictionSlip = 2.0f;
    float handbrakeFrictionSlip = 0.8f;
    float rollInfluence = 0.1f;        // lower: less body roll from side forces
    float antiRoll = 4000.0f;          // N per metre of compression difference per axle
    float centerOfMassHeight = -0.5f;  // lowered centre of mass, relative to the object origin
    float downforce = 1.0f;            // N per (m/s)^2, keeps fast cars on the road

    // --- state -----------------------------------------------------------------------------
    // Signed speed along the car's forward axis, m/s.
    float speed() const;
    float speedKmh() const { return speed() * 3.6f; }
    int wheelsOnGround() const;
    // Current steering angle of the front wheels, degrees (positive right).
    float steerAngle() const { return steerAngle_; }
    // Wheel pose (0 front-left, 1 front-right, 2 rear-left, 3 rear-right) in world space, for
    // the renderer's wheel models.
    glm::vec3 wheelPosition(int i) const;
    glm::quat wheelRotation(int i) const;
    Rigidbody* body() const;
    // Puts the car at rest at a pose (for resets after a fall).
    void resetTo(const glm::vec3& position, const glm::quat& rotation);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    static void describe(ClassInfo<CarController>& c);

    // Internal: driven by the physics world's step.
    void stepVehicle(double dt);

private:
    // The stages of stepVehicle, in order. attachVehicle returns the car's body, or null when
    // it has none in the world yet.
    Rigidbody* attachVehicle();
    void readPlayerInput();
    // A replay's recorder or player sees (and may replace) what the player's car drives by.
    void tapPlayerInput();
    bool isPlayerCar() const;
    void turnWheels(float steerInput, float absSpeed, float dt);
    void applyWheelForces(float drive, float braking, float handbrakeInput, float dt);
    void applyAntiRoll();
    void applyDownforce(float forwardSpeed);

    std::unique_ptr<VehicleImpl> impl_;
    SiblingComponent<Rigidbody> body_;
    float steerAngle_ = 0;
    int hookId_ = -1;
};

}  // namespace qv
