/*
 * Runs a four-wheeled car as a Bullet raycast vehicle on the object's rigid body. Enabling it
 * registers a hook that calls stepVehicle before a physics step; there the input fields, set from
 * outside or read from the player, become engine force, brake and steering per wheel, and then
 * forces on the chassis. The Bullet objects live in VehicleImpl. attachVehicle builds them and has
 * to run first in a step, since the later stages rely on the vehicle it leaves. They are dropped
 * when the body goes away or the component is disabled, and wheel queries then fall back to the
 * car's own pose.
 */
#include "platform/vehicle/car_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/bullet_world_internal.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

namespace {

// Wheel rays see solid colliders only (no triggers) and never the car's own chassis.
class SolidRaycaster : public btVehicleRaycaster {
public:
    SolidRaycaster(btDynamicsWorld& world, const btCollisionObject* self)
        : world_(world), self_(self) {}
    // Bullet takes a non-null return as ground contact and null as a wheel hanging free. The
    // fraction is the hit's share of the ray's length, from which Bullet works out the suspension
    // length.
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        SolidRayCallback cb(from, to, self_);
        world_.rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }

private:
    btDynamicsWorld& world_;
    const btCollisionObject* self_;
};

// std::clamp would pass NaN through and it would spread into the body's forces, so NaN and
// infinity count as no input.
float clamp11(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}
float clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// The raycaster is declared before the vehicle that points at it, so plain destruction frees the
// vehicle first. The chassis pointer is also how attachVehicle notices a rebuilt body.
struct VehicleImpl {
    PhysicsWorld* world = nullptr;
    btDynamicsWorld* bullet = nullptr;  // the world the vehicle action was added to
    BodyRec* rec = nullptr;
    btRigidBody* chassis = nullptr;
    std::unique_ptr<SolidRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    // The order matters: the world holds a plain pointer to the vehicle, so the action is removed
    // before the vehicle is freed, and the vehicle goes before its raycaster. Clearing onBodyGone
    // stops the body's record from calling back into this car. With nothing attached, the call has
    // no effect.
    void drop() {
        if (vehicle && bullet) bullet->removeAction(vehicle.get());
        if (rec) rec->onBodyGone = nullptr;
        vehicle.reset();
        raycaster.reset();
        chassis = nullptr;
        rec = nullptr;
    }
};

CarController::CarController() : impl_(std::make_unique<VehicleImpl>()) {}

// The world may be gone already (engine teardown): nothing here may touch it.
CarController::~CarController() = default;

Rigidbody* CarController::body() const {
    return body_.get(*this);
}

void CarController::onEnable() {
    PhysicsWorld* w = engine().system<PhysicsWorld>();
    if (!w) return;
    impl_->world = w;
    if (Rigidbody* rb = body()) rb->centerOfMass.y = centerOfMassHeight;
    // The hook captures this, so onDisable has to remove it. The id test keeps a repeated enable
    // from stepping the car twice per physics step.
    if (hookId_ < 0) hookId_ = w->addPreStepHook([this](double dt) { stepVehicle(dt); });
}

void CarController::onDisable() {
    impl_->drop();
    if (hookId_ >= 0 && impl_->world) impl_->world->removePreStepHook(hookId_);
    hookId_ = -1;
}

// After an earlier disable, hookId_ is -1 and the handles are null, so nothing is released twice.
void CarController::onDestroy() {
    onDisable();
}

// Projects the velocity on the forward axis: reversing gives a negative value, and a car sliding
// squarely sideways at 10 m/s reads 0.
float CarController::speed() const {
    const Rigidbody* rb = body();
    if (!rb) return 0.0f;
    return glm::dot(rb->velocity(), transform().forward());
}

// Counts contacts found by the vehicle's latest wheel rays; zero also when no vehicle is attached.
int CarController::wheelsOnGround() const {
    if (!impl_->vehicle) return 0;
    int n = 0;
    for (int i = 0; i < impl_->vehicle->getNumWheels(); ++i)
        n += impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
    return n;
}

// Without a vehicle, or for an index outside 0 to 3, the car's own position is returned.
glm::vec3 CarController::wheelPosition(int i) const {
    if (!impl_->vehicle || i < 0 || i >= impl_->vehicle->getNumWheels())
        return transform().position();
    return toGlm(impl_->vehicle->getWheelInfo(i).m_worldTransform.getOrigin());
}

glm::quat CarController::wheelRotation(int i) const {
    if (!impl_->vehicle || i < 0 || i >= impl_->vehicle->getNumWheels())
        return transform().rotation();
    return toGlm(impl_->vehicle->getWheelInfo(i).m_worldTransform.getRotation());
}

// Velocities are cleared with the pose, or the car would carry its fall to the new place. The
// throttle, brake and steer inputs keep their values and act again on the next step.
void CarController::resetTo(const glm::vec3& position, const glm::quat& rotation) {
    transform().setPosition(position);
    transform().setRotation(rotation);
    if (Rigidbody* rb = body()) {
        rb->setVelocity(glm::vec3(0.0f));
        rb->setAngularVelocity(glm::vec3(0.0f));
    }
    steerAngle_ = 0;
}

namespace {

struct PedalForces {
    float drive = 0;    // engine force over the driven wheels
    float braking = 0;  // brake force over all four wheels
};

// Engine: full force from standstill, falling to nothing at top speed. Throttle against the
// direction of travel brakes first, then reverses.
PedalForces pedalForces(const CarController& car, float th, float br, float fwdSpeed) {
    PedalForces f;
    f.braking = br * car.maxBrakeForce;
    if (th > 0) {
        // Above -1 m/s the throttle drives at once, so a car rolling back slowly is not held on
        // its brakes. The stronger of pedal and throttle braking counts, not their sum.
        if (fwdSpeed < -1.0f) {
            f.braking = std::max(f.braking, th * car.maxBrakeForce);
        } else {
            // With topSpeed 40, a speed of 20 m/s gives r = 0.5 and leaves 0.75 of 6000 N, which
            // is 4500 N. The floor of 0.1 avoids dividing by zero; beyond topSpeed r stays 1 and
            // no drive is left.
            const float r = std::clamp(fwdSpeed / std::max(car.topSpeed, 0.1f), 0.0f, 1.0f);
            f.drive = th * car.maxEngineForce * (1.0f - r * r);
        }
    } else if (th < 0) {
        if (fwdSpeed > 1.0f) {
            f.braking = std::max(f.braking, -th * car.maxBrakeForce);
        } else {
            const float r = std::clamp(-fwdSpeed / std::max(car.reverseSpeed, 0.1f), 0.0f, 1.0f);
            // The throttle is negative here and so is the force. Reverse gets half the engine
            // force: -3000 N at full throttle from rest with the defaults.
            f.drive = th * car.maxEngineForce * 0.5f * (1.0f - r * r);
        }
    } else if (br == 0) {
        // Reached only with throttle and brake both at zero, so this drag adds to neither.
        f.braking = car.rollingResistance;
    }
    // Bullet brakes a wheel only while it has no engine force: the brake pedal wins.
    if (br > 0) f.drive = 0;
    return f;
}

}  // namespace

// One physics step of the car: make sure the Bullet vehicle rides on the current body, take the
// player's inputs, turn the pedals into wheel forces, then the chassis forces of a moving car.
void CarController::stepVehicle(double dtD) {
    const float dt = float(dtD);
    Rigidbody* rb = attachVehicle();
    if (!rb) return;
    readPlayerInput();
    // Comes after the player's input is read, so the tap sees this step's values, and before the
    // clamps, so values it puts in are limited too.
    tapPlayerInput();
    const float th = clamp11(throttle), br = clamp01(brake), st = clamp11(steer),
                hb = clamp01(handbrake);
    const float fwdSpeed = speed();
    const PedalForces pedals = pedalForces(*this, th, br, fwdSpeed);
    turnWheels(st, std::abs(fwdSpeed), dt);
    applyWheelForces(pedals.drive, pedals.braking, hb, dt);
    // Forces do not move a kinematic body, so the chassis stages are skipped.
    if (rb->isKinematic()) return;
    applyAntiRoll();
    applyDownforce(fwdSpeed);
}

// Keeps the vehicle while the chassis pointer stays the same and builds a new one when it differs.
// While there is no Bullet body, it drops the vehicle and returns null, which ends the step.
Rigidbody* CarController::attachVehicle() {
    VehicleImpl& v = *impl_;
    Rigidbody* rb = body();
    BodyRec* rec = rb && v.world ? v.world->impl().find(rb) : nullptr;
    btRigidBody* chassis = rec ? rec->body.get() : nullptr;
    if (!chassis) {
        v.drop();
        return nullptr;
    }
    if (rb->centerOfMass.y != centerOfMassHeight) rb->centerOfMass.y = centerOfMassHeight;
    if (chassis == v.chassis) return rb;
    // First step, or the body was rebuilt (mass, shape or kinematic change): new vehicle.
    v.drop();
    v.rec = rec;
    v.chassis = chassis;
    // The body can go away between steps; dropping the vehicle then keeps it from pointing at a
    // freed chassis.
    rec->onBodyGone = [this] { impl_->drop(); };
    btDynamicsWorld& world = *v.world->impl().world;
    v.bullet = &world;
    v.raycaster = std::make_unique<SolidRaycaster>(world, chassis);
    btRaycastVehicle::btVehicleTuning tuning;
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, v.raycaster.get());
    // Axis indices for right, up and forward: x, y and z.
    v.vehicle->setCoordinateSystem(0, 1, 2);
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    const glm::vec3 com = rb->centerOfMass;
    // Even indices are left wheels and the first two are front, an order applyWheelForces and
    // applyAntiRoll rely on. Bullet measures from the centre of mass, hence the subtraction: with
    // the defaults, wheel 0 has y = 0.1 - (-0.5) = 0.6. Track width, wheel base and axle placement
    // are read only here, so a change shows once a new vehicle is built.
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        const float x = (i % 2 == 0 ? -0.5f : 0.5f) * trackWidth;
        const float z = frontAxleOffset + (front ? 0.5f : -0.5f) * wheelBase;
        const glm::vec3 p = glm::vec3(x, axleHeight, z) - com;
        v.vehicle->addWheel(toBt(p), down, axle, suspensionRestLength, wheelRadius, tuning, front);
    }
    world.addAction(v.vehicle.get());
    // A body that fell asleep at rest would not answer the throttle.
    if (!rb->isKinematic()) chassis->setActivationState(DISABLE_DEACTIVATION);
    return rb;
}

void CarController::tapPlayerInput() {
    if (!isPlayerCar()) return;
    DrivingTap* tap = engine().service<DrivingTap>();
    if (!tap) return;
    const AIDriver* ai = gameObject().getComponent<AIDriver>();
    // The last value is true when no active AIDriver sits on this object.
    DrivenStep s{throttle, brake, steer, handbrake, !(ai && ai->isActiveAndEnabled())};
    tap->step(s);
    throttle = s.throttle;
    brake = s.brake;
    steer = s.steer;
    handbrake = s.handbrake;
}

// An empty tag setting matches no car, which leaves the flag alone to decide.
bool CarController::isPlayerCar() const {
    return playerControlled || (!VehicleSettings::playerTag.empty() &&
                                gameObject().compareTag(VehicleSettings::playerTag));
}

void CarController::readPlayerInput() {
    if (!isPlayerCar()) return;
    const AIDriver* ai = gameObject().getComponent<AIDriver>();
    // Reading the player here would overwrite the inputs an active AIDriver has set.
    if (ai && ai->isActiveAndEnabled()) return;
    const VehicleCommand cmd = playerVehicleInput(engine()).read(engine().input());
    throttle = cmd.throttle;
    brake = cmd.brake;
    steer = cmd.steer;
    handbrake = cmd.handbrake;
}

// Steering limit falls with speed; the wheels turn towards it at a finite rate.
void CarController::turnWheels(float steerInput, float absSpeed, float dt) {
    const float t = std::clamp(absSpeed / std::max(topSpeed, 0.1f), 0.0f, 1.0f);
    // With the defaults, half of topSpeed allows 32 + (8 - 32) * 0.5 = 20 degrees.
    const float limit = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * t;
    const float target = steerInput * limit;
    // The most the wheels may turn in this step, in degrees: 4 * 32 * 0.02 = 2.56 for a step of
    // 0.02 s. It is based on the standstill limit, so the rate does not fall with speed.
    const float rate = std::max(steerSpeed, 0.0f) * maxSteerAngle * dt;
    steerAngle_ += std::clamp(target - steerAngle_, -rate, rate);
}

// The fields' current tuning, then this step's engine force, brake and steering per wheel.
void CarController::applyWheelForces(float drive, float braking, float handbrakeInput, float dt) {
    btRaycastVehicle& car = *impl_->vehicle;
    const int driven = rearWheelDrive ? 2 : 4;
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        btWheelInfo& w = car.getWheelInfo(i);
        // Written again each step, so tuning changed at run time takes effect without a new
        // vehicle.
        w.m_suspensionStiffness = suspensionStiffness;
        w.m_wheelsDampingRelaxation = suspensionDampingRelaxation;
        w.m_wheelsDampingCompression = suspensionDampingCompression;
        // Bullet wants centimetres here: 0.3 m becomes 30.
        w.m_maxSuspensionTravelCm = maxSuspensionTravel * 100.0f;
        w.m_maxSuspensionForce = maxSuspensionForce;
        w.m_rollInfluence = rollInfluence;
        // Past 0.5 the handbrake switches the rear wheels to their own grip value, by default a
        // lower one that lets the tail slide. Its brake force below grows with the input from zero
        // instead.
        w.m_frictionSlip = front
                               ? frictionSlip
                               : (handbrakeInput > 0.5f ? handbrakeFrictionSlip : rearFrictionSlip);
        w.m_suspensionRestLength1 = suspensionRestLength;
        w.m_wheelsRadius = wheelRadius;
        // The handbrake takes the drive off the rear wheels, since Bullet would not brake them
        // under engine force. Their share is not passed on: of 6000 N over four wheels, each front
        // wheel still gets 1500 N.
        const bool drives = !(rearWheelDrive && front) && !(handbrakeInput > 0.5f && !front);
        car.applyEngineForce(drives ? drive / float(driven) : 0.0f, i);
        // The pedal's force is split over four wheels, the handbrake's over the two rear ones: a
        // full 8000 N adds 4000 N to each.
        float wheelBrake = braking * 0.25f;
        if (!front) wheelBrake += handbrakeInput * handbrakeForce * 0.5f;
        // Bullet's brake is the largest rolling impulse a wheel may take in one step.
        car.setBrake(wheelBrake * dt, i);
        if (front) car.setSteeringValue(glm::radians(steerAngle_), i);
    }
}

// Anti-roll bars: each axle pushes its more compressed side up and the other side down.
void CarController::applyAntiRoll() {
    const btRaycastVehicle& car = *impl_->vehicle;
    btRigidBody* chassis = impl_->chassis;
    for (int axle = 0; axle < 2; ++axle) {
        const btWheelInfo& l = car.getWheelInfo(axle * 2);
        const btWheelInfo& r = car.getWheelInfo(axle * 2 + 1);
        // With both wheels in the air the axle has no load to balance.
        if (!l.m_raycastInfo.m_isInContact && !r.m_raycastInfo.m_isInContact) continue;
        const float travel = std::max(suspensionRestLength, 1e-3f);
        // Compression is a share of the rest length: a spring at 0.28 m of 0.35 m gives 0.2, and a
        // wheel in the air counts as 0. With 0.1 on the right and antiRoll 4000, f is 400 N.
        const float cl = l.m_raycastInfo.m_isInContact
                             ? 1.0f - l.m_raycastInfo.m_suspensionLength / travel
                             : 0.0f;
        const float cr = r.m_raycastInfo.m_isInContact
                             ? 1.0f - r.m_raycastInfo.m_suspensionLength / travel
                             : 0.0f;
        const float f = (cl - cr) * antiRoll;
        const btVector3 up = chassis->getWorldTransform().getBasis().getColumn(1);
        // applyForce takes its point relative to the centre of mass, and that offset is what turns
        // the push into a roll torque.
        const btVector3 origin = chassis->getCenterOfMassPosition();
        if (l.m_raycastInfo.m_isInContact)
            chassis->applyForce(up * f, l.m_raycastInfo.m_hardPointWS - origin);
        if (r.m_raycastInfo.m_isInContact)
            chassis->applyForce(up * -f, r.m_raycastInfo.m_hardPointWS - origin);
    }
}

// Downforce grows with the square of speed while the wheels touch the road.
void CarController::applyDownforce(float fwdSpeed) {
    // In the air there is no downforce, so it does not shorten a jump.
    if (downforce <= 0 || wheelsOnGround() == 0) return;
    btRigidBody* chassis = impl_->chassis;
    const btVector3 up = chassis->getWorldTransform().getBasis().getColumn(1);
    // The square makes the direction of travel irrelevant; 20 m/s with the default of 1 gives 400
    // N.
    chassis->applyCentralForce(-up * downforce * fwdSpeed * fwdSpeed);
}

// Lists the inputs and tuning under their member names; private state such as steerAngle_ is left
// out. A new public field needs its own line here to be described.
void CarController::describe(ClassInfo<CarController>& c) {
    c.field("throttle", &CarController::throttle)
        .field("brake", &CarController::brake)
        .field("steer", &CarController::steer)
        .field("handbrake", &CarController::handbrake)
        .field("playerControlled", &CarController::playerControlled)
        .field("maxEngineForce", &CarController::maxEngineForce)
        .field("topSpeed", &CarController::topSpeed)
        .field("reverseSpeed", &CarController::reverseSpeed)
        .field("maxBrakeForce", &CarController::maxBrakeForce)
        .field("handbrakeForce", &CarController::handbrakeForce)
        .field("rollingResistance", &CarController::rollingResistance)
        .field("rearWheelDrive", &CarController::rearWheelDrive)
        .field("maxSteerAngle", &CarController::maxSteerAngle)
        .field("highSpeedSteerAngle", &CarController::highSpeedSteerAngle)
        .field("steerSpeed", &CarController::steerSpeed)
        .field("wheelRadius", &CarController::wheelRadius)
        .field("wheelWidth", &CarController::wheelWidth)
        .field("trackWidth", &CarController::trackWidth)
        .field("wheelBase", &CarController::wheelBase)
        .field("axleHeight", &CarController::axleHeight)
        .field("frontAxleOffset", &CarController::frontAxleOffset)
        .field("suspensionRestLength", &CarController::suspensionRestLength)
        .field("suspensionStiffness", &CarController::suspensionStiffness)
        .field("suspensionDampingRelaxation", &CarController::suspensionDampingRelaxation)
        .field("suspensionDampingCompression", &CarController::suspensionDampingCompression)
        .field("maxSuspensionTravel", &CarController::maxSuspensionTravel)
        .field("maxSuspensionForce", &CarController::maxSuspensionForce)
        .field("frictionSlip", &CarController::frictionSlip)
        .field("rearFrictionSlip", &CarController::rearFrictionSlip)
        .field("handbrakeFrictionSlip", &CarController::handbrakeFrictionSlip)
        .field("rollInfluence", &CarController::rollInfluence)
        .field("antiRoll", &CarController::antiRoll)
        .field("centerOfMassHeight", &CarController::centerOfMassHeight)
        .field("downforce", &CarController::downforce);
}

}  // namespace qv
