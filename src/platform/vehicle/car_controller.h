#pragma once
// The vehicle package: a Bullet raycast vehicle on the car's rigid body, driven by throttle,
// brake, steer and handbrake (each -1..1). Parameters are fields so every car can differ.
// The chase camera finds a car as "an object that carries the car controller".
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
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
    // The wheel angle allowed falls with speed, maxSteerAngle / (1 + (v / steerFalloffSpeed)^2),
    // never below highSpeedSteerAngle: sharp at parking speed, about 3 degrees flat out.
    float maxSteerAngle = 32.0f;       // degrees at standstill
    float highSpeedSteerAngle = 2.5f;  // degrees, the floor at any speed
    float steerFalloffSpeed = 12.0f;   // m/s where the angle has halved
    float steerSpeed = 4.0f;           // how fast the wheels turn, 1/s of full lock
    // Keys and d-pad steer all or nothing: the player's steering eases in and snaps back at
    // these rates (1/s of full input); an analogue stick or the wheel goes straight through.
    float steerRampIn = 3.0f;
    float steerRampOut = 7.0f;
    // Takes away yaw beyond what the front wheels ask for (1/s), so a car stops turning when
    // the wheel is straight again; off while the handbrake is on, so slides stay possible.
    float yawDamping = 5.0f;
    // Pitch (throttle/brake keys) and roll (steering keys) while every wheel is off the ground,
    // rad/s^2 of the player's car; with no key held (and always for a driver's car) the car
    // turns towards the ground below it at up to airLeveling rad/s^2, so it lands on its wheels.
    float airControl = 3.0f;
    float airLeveling = 4.0f;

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
    // No wheel has touched the ground for more than a moment (not a bump's flicker).
    bool airborne() const { return airTime_ > 0.1f; }
    float airTime() const { return airTime_; }
    // A car that has come to rest is held still until an input or a push moves it.
    bool parked() const { return parked_; }
    // Engine revolutions per minute and the gear that gives them (an automatic box of
    // five forward gears spread over topSpeed; -1 reversing, 0 standing).
    int gear() const;
    float rpm() const;
    // Current steering angle of the front wheels, degrees (positive right).
    float steerAngle() const { return steerAngle_; }
    // Wheel pose (0 front-left, 1 front-right, 2 rear-left, 3 rear-right) in world space, for
    // the renderer's wheel models.
    glm::vec3 wheelPosition(int i) const;
    glm::quat wheelRotation(int i) const;
    // The first `count` wheels' poses at once (the chassis' part worked out once); how many
    // there were, none when there is no vehicle yet.
    int wheelPoses(int count, glm::vec3* positions, glm::quat* rotations) const;
    Rigidbody* body() const;
    // A loop or a corkscrew holds the car to its surface this step. There the car does not
    // level itself towards the ground below (it lies overhead or beside), its yaw is not damped
    // (the piece twists it), and the wheels may take full lock (the line bends fast).
    void heldByTrack() { heldByTrack_ = 2; }
    // Puts the car at rest at a pose (for resets after a fall, or the player's reset key).
    void resetTo(const glm::vec3& position, const glm::quat& rotation);

    // {"car": {"speed", "kmh", "gear", "rpm", "airborne", "wheelsOnGround", "parked", "steer",
    //          "steerAngle", "pitch", "roll", "upsideDown"}}
    std::string dumpState() const override;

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
    void readPlayerInput(float dt);
    // A replay's recorder or player sees (and may replace) what the player's car drives by.
    void tapPlayerInput();
    bool isPlayerCar() const;
    void turnWheels(float steerInput, float absSpeed, float dt);
    void applyWheelForces(float drive, float braking, float handbrakeInput, float dt);
    void applyAntiRoll();
    void applyDownforce(float forwardSpeed);
    float rampPlayerSteer(float wanted, bool digital, float dt);
    void dampYaw(float forwardSpeed, float handbrakeInput, float dt);
    void applyAirControl(float pitchInput, float rollInput, float dt);
    void levelForLanding(float dt);
    void cushionLanding(const glm::vec3& ground);
    bool lyingOnItsBody(const Rigidbody& rb) const;
    // After the simulation step: hold a car at rest exactly still.
    void settleAtRest(float dt);

    std::unique_ptr<VehicleImpl> impl_;
    SiblingComponent<Rigidbody> body_;
    float steerAngle_ = 0;
    float playerSteer_ = 0;       // the player's eased steering
    int heldByTrack_ = 0;         // steps left of the hold a track gave
    bool playerDriving_ = false;  // this step's inputs came from the player, not a driver
    float airTime_ = 0;
    float restFor_ = 0;  // seconds the car has been slow, level and without input
    bool parked_ = false;
    glm::vec3 parkedPosition_{0};
    glm::quat parkedRotation_{1, 0, 0, 0};
    float parkedGroundY_ = 0;
    int hookId_ = -1;
    int postHookId_ = -1;
};

}  // namespace qv
