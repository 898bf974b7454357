#include "platform/vehicle/car_controller.h"

#include <fmt/format.h>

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
    if (hookId_ < 0) hookId_ = w->addPreStepHook([this](double dt) { stepVehicle(dt); });
    if (postHookId_ < 0)
        postHookId_ = w->addPostStepHook([this](double dt) { settleAtRest(float(dt)); });
}

void CarController::onDisable() {
    impl_->drop();
    if (hookId_ >= 0 && impl_->world) impl_->world->removePreStepHook(hookId_);
    if (postHookId_ >= 0 && impl_->world) impl_->world->removePostStepHook(postHookId_);
    hookId_ = -1;
    postHookId_ = -1;
    parked_ = false;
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

namespace {
// A wheel's pose, carried from the chassis' stepped pose to the pose the car is drawn at (the
// same unless the physics world draws bodies between steps).
btTransform shownWheel(const VehicleImpl& v, const Transform& shown, int i) {
    const btTransform stepped = v.chassis->getWorldTransform() * v.rec->com.inverse();
    return poseOf(shown) * stepped.inverse() * v.vehicle->getWheelInfo(i).m_worldTransform;
}
}  // namespace

glm::vec3 CarController::wheelPosition(int i) const {
    if (!impl_->vehicle || !impl_->rec || i < 0 || i >= impl_->vehicle->getNumWheels())
        return transform().position();
    return toGlm(shownWheel(*impl_, transform(), i).getOrigin());
}

glm::quat CarController::wheelRotation(int i) const {
    if (!impl_->vehicle || !impl_->rec || i < 0 || i >= impl_->vehicle->getNumWheels())
        return transform().rotation();
    return glm::normalize(toGlm(shownWheel(*impl_, transform(), i).getRotation()));
}

int CarController::wheelPoses(int count, glm::vec3* positions, glm::quat* rotations) const {
    const VehicleImpl& v = *impl_;
    if (!v.vehicle || !v.rec) return 0;
    const int n = std::min(count, v.vehicle->getNumWheels());
    // As shownWheel, its first two factors taken once: the same products in the same order.
    const btTransform stepped = v.chassis->getWorldTransform() * v.rec->com.inverse();
    const btTransform fromStepped = poseOf(transform()) * stepped.inverse();
    for (int i = 0; i < n; ++i) {
        const btTransform pose = fromStepped * v.vehicle->getWheelInfo(i).m_worldTransform;
        positions[i] = toGlm(pose.getOrigin());
        rotations[i] = glm::normalize(toGlm(pose.getRotation()));
    }
    return n;
}

void CarController::resetTo(const glm::vec3& position, const glm::quat& rotation) {
    transform().setPosition(position);
    transform().setRotation(rotation);
    if (Rigidbody* rb = body()) {
        rb->setVelocity(glm::vec3(0.0f));
        rb->setAngularVelocity(glm::vec3(0.0f));
    }
    steerAngle_ = 0;
    playerSteer_ = 0;
    airTime_ = 0;
    restFor_ = 0;
    parked_ = false;
}

int CarController::gear() const {
    const float v = speed();
    if (v < -0.5f) return -1;
    if (std::abs(v) < 0.5f) return 0;
    const float r = v / std::max(topSpeed, 1.0f);
    static constexpr float kTop[] = {0.18f, 0.36f, 0.55f, 0.76f};
    int g = 1;
    for (float t : kTop) g += r > t ? 1 : 0;
    return g;
}

float CarController::rpm() const {
    // Each gear spans its share of topSpeed from 2500 to 7000 rpm; idle at 900.
    const float v = std::abs(speed());
    const int g = gear();
    if (g == 0) return 900.0f;
    static constexpr float kFrom[] = {0.0f, 0.0f, 0.18f, 0.36f, 0.55f, 0.76f, 1.0f};
    const float top = std::max(topSpeed, 1.0f);
    if (g < 0) return 900.0f + 5000.0f * std::clamp(v / std::max(reverseSpeed, 1.0f), 0.0f, 1.0f);
    const float lo = kFrom[g] * top, hi = kFrom[g + 1] * top;
    const float t = std::clamp((v - lo) / std::max(hi - lo, 0.1f), 0.0f, 1.0f);
    return (g == 1 ? 900.0f : 2500.0f) + (7000.0f - (g == 1 ? 900.0f : 2500.0f)) * t;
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
    readPlayerInput(dt);
    tapPlayerInput();
    const float th = clamp11(throttle), br = clamp01(brake), st = clamp11(steer),
                hb = clamp01(handbrake);
    const float fwdSpeed = speed();
    const PedalForces pedals = pedalForces(*this, th, br, fwdSpeed);
    turnWheels(st, std::abs(fwdSpeed), dt);
    applyWheelForces(pedals.drive, pedals.braking, hb, dt);
    if (rb->isKinematic()) {
        airTime_ = 0;
        return;
    }
    const int grounded = wheelsOnGround();
    airTime_ = grounded == 0 ? airTime_ + dt : 0.0f;
    applyAntiRoll();
    applyDownforce(fwdSpeed);
    dampYaw(fwdSpeed, hb, dt);
    const bool held = heldByTrack_ > 0;
    if (held) --heldByTrack_;
    if (airborne() && !held && !lyingOnItsBody(*rb)) {
        // The player's keys pitch and roll the car; with none held, or for a car a driver
        // steers, it turns towards the ground it will land on.
        const float pitchKey = playerDriving_ ? th : 0.0f, rollKey = playerDriving_ ? st : 0.0f;
        if (pitchKey != 0 || rollKey != 0)
            applyAirControl(pitchKey, rollKey, dt);
        else
            levelForLanding(dt);
    }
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
    DrivenStep s{throttle, brake, steer, handbrake, !(ai && ai->isActiveAndEnabled())};
    tap->step(s);
    throttle = s.throttle;
    brake = s.brake;
    steer = s.steer;
    handbrake = s.handbrake;
    // A run played back flies as it was recorded: the keys' air control where the player
    // drove, the driver's levelling where a driver did.
    playerDriving_ = s.byPlayer;
}

// An empty tag setting matches no car, which leaves the flag alone to decide.
bool CarController::isPlayerCar() const {
    return playerControlled || (!VehicleSettings::playerTag.empty() &&
                                gameObject().compareTag(VehicleSettings::playerTag));
}

void CarController::readPlayerInput(float dt) {
    playerDriving_ = false;
    if (!isPlayerCar()) return;
    const AIDriver* ai = gameObject().getComponent<AIDriver>();
    if (ai && ai->isActiveAndEnabled()) return;
    const VehicleCommand cmd = playerVehicleInput(engine()).read(engine().input());
    playerDriving_ = true;
    throttle = cmd.throttle;
    brake = cmd.brake;
    steer = rampPlayerSteer(clamp11(cmd.steer), cmd.digitalSteer, dt);
    handbrake = cmd.handbrake;
}

// A key asks for full lock at once; easing towards it turns a tap into a small correction,
// and letting go brings the wheel back faster than it went.
float CarController::rampPlayerSteer(float wanted, bool digital, float dt) {
    if (!digital) return playerSteer_ = wanted;
    const bool outwards = wanted * playerSteer_ >= 0 && std::abs(wanted) > std::abs(playerSteer_);
    const float rate = (outwards ? steerRampIn : steerRampOut) * dt;
    playerSteer_ += std::clamp(wanted - playerSteer_, -rate, rate);
    return playerSteer_;
}

// The wheels' limit falls with speed; they turn towards it at a finite rate.
void CarController::turnWheels(float steerInput, float absSpeed, float dt) {
    const float v = absSpeed / std::max(steerFalloffSpeed, 0.1f);
    // On a loop or a corkscrew the piece holds the car and its line bends faster than a road
    // at that speed would: the wheels may take their full lock there.
    const float limit = heldByTrack_ > 0
                            ? maxSteerAngle
                            : std::max(highSpeedSteerAngle, maxSteerAngle / (1.0f + v * v));
    const float target = steerInput * limit;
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

// Takes back yaw the front wheels do not ask for (a spin after a kerb, a car that carries on
// turning once the wheel is straight). Yaw the wheels ask for is left alone.
void CarController::dampYaw(float fwdSpeed, float handbrakeInput, float dt) {
    // A loop's or corkscrew's line turns the car about its own up as the piece twists.
    if (yawDamping <= 0 || handbrakeInput > 0.5f || wheelsOnGround() < 3 || heldByTrack_ > 0)
        return;
    btRigidBody* chassis = impl_->chassis;
    const btMatrix3x3& basis = chassis->getWorldTransform().getBasis();
    const btVector3 right = basis.getColumn(0), forward = basis.getColumn(2);
    const btVector3 yawAxis = forward.cross(right).normalized();  // turning right is positive
    const btVector3 w = chassis->getAngularVelocity();
    const float yaw = w.dot(yawAxis);
    const float asked = fwdSpeed * std::tan(glm::radians(steerAngle_)) / std::max(wheelBase, 0.5f);
    float excess = 0;
    if (yaw * asked < 0)
        excess = yaw;
    else if (std::abs(yaw) > std::abs(asked))
        excess = yaw - asked;
    if (excess == 0) return;
    chassis->setAngularVelocity(w - yawAxis * excess * std::min(1.0f, yawDamping * dt));
}

// No wheel touches, yet the car is not flying: it lies on its roof or side, which the keys
// must not be able to undo (that is what the reset is for).
bool CarController::lyingOnItsBody(const Rigidbody& rb) const {
    if (std::abs(rb.velocity().y) > 1.0f) return false;
    const PhysicsWorld* world = impl_->world;
    return world && world->raycast(transform().position() + glm::vec3(0, 0.5f, 0),
                                   glm::vec3(0, -1, 0), 2.0f, &rb);
}

// In the air the driving keys pitch (throttle noses down) and roll (steer right rolls right).
void CarController::applyAirControl(float pitchInput, float rollInput, float dt) {
    btRigidBody* chassis = impl_->chassis;
    const btMatrix3x3& basis = chassis->getWorldTransform().getBasis();
    const btVector3 right = basis.getColumn(0), up = basis.getColumn(1),
                    forward = basis.getColumn(2);
    const btVector3 pitchAxis = forward.cross(-up).normalized();  // turns the nose down
    const btVector3 rollAxis = up.cross(right).normalized();      // drops the right side
    btVector3 w = chassis->getAngularVelocity();
    const float maxRate = 3.0f;  // rad/s the keys can build up
    auto push = [&](const btVector3& axis, float input) {
        const float now = w.dot(axis);
        const float next = std::clamp(now + input * airControl * dt, -maxRate, maxRate);
        if (input != 0 && std::abs(next) > std::abs(now) && std::abs(now) >= maxRate) return;
        w += axis * (next - now);
    };
    if (pitchInput != 0) push(pitchAxis, pitchInput);
    if (rollInput != 0) push(rollAxis, rollInput);
    chassis->setAngularVelocity(w);
}

// A car leaves a lip with its front wheels first and the rear springs still pushing, so it
// tips forward in flight and would land on its nose. Without keys it turns, at no more than
// airLeveling rad/s^2, towards the slope of the ground under where it is heading (a landing
// ramp, or flat road), and its pitch and roll spin die away; its heading is left alone.
void CarController::levelForLanding(float dt) {
    if (airLeveling <= 0) return;
    btRigidBody* chassis = impl_->chassis;
    const btVector3 up = chassis->getWorldTransform().getBasis().getColumn(1);
    glm::vec3 ground(0, 1, 0);
    const glm::vec3 v = toGlm(chassis->getLinearVelocity());
    const glm::vec3 ahead =
        transform().position() + glm::vec3(v.x, 0, v.z) * 0.3f + glm::vec3(0, 1.0f, 0);
    if (const auto hit = impl_->world->raycast(ahead, glm::vec3(0, -1, 0), 60.0f, body()))
        if (hit->normal.y > 0.5f) ground = glm::normalize(hit->normal);
    cushionLanding(ground);
    // Stiff enough to stop a forward tip within a short flight, damped so it does not swing.
    constexpr float kSpring = 9.0f, kDamping = 6.0f;  // 1/s^2, 1/s
    btVector3 w = chassis->getAngularVelocity();
    const btVector3 tiltSpin = w - up * w.dot(up);
    btVector3 accel = up.cross(toBt(ground)) * kSpring - tiltSpin * kDamping;
    const float most = airLeveling;
    if (accel.length() > most) accel *= most / accel.length();
    w += accel * dt;
    chassis->setAngularVelocity(w);
}

// A flat landing from a long flight would slam the body onto the road, whose friction then
// takes most of the car's speed and bounces it off line. Just before the wheels touch, the
// fall towards the ground is eased to what the springs can take.
void CarController::cushionLanding(const glm::vec3& ground) {
    constexpr float kMostFall = 7.0f;  // m/s towards the ground at touchdown
    btRigidBody* chassis = impl_->chassis;
    const glm::vec3 v = toGlm(chassis->getLinearVelocity());
    const float towards = -glm::dot(v, ground);
    if (towards <= kMostFall) return;
    const float reach = suspensionRestLength + wheelRadius + 0.6f + towards * 0.06f;
    const auto below = impl_->world->raycast(transform().position() + glm::vec3(0, 0.5f, 0),
                                             glm::vec3(0, -1, 0), reach + 0.5f, body());
    if (!below) return;
    chassis->setLinearVelocity(toBt(v + ground * (towards - kMostFall)));
}

// Bullet leaves a resting car with the suspension's last push as velocity (gravity times one
// step, upwards). A car that has sat slow, upright and without input for a moment is parked:
// held at its pose with no velocity, until an input, a push or the ground under it moves it.
void CarController::settleAtRest(float dt) {
    btRigidBody* chassis = impl_->chassis;
    Rigidbody* rb = body();
    if (!chassis || !impl_->vehicle || !rb || rb->isKinematic()) {
        parked_ = false;
        restFor_ = 0;
        return;
    }
    const btRaycastVehicle& car = *impl_->vehicle;
    const bool quiet = wheelsOnGround() == car.getNumWheels() && std::abs(throttle) < 0.01f;
    btVector3 ground(0, 0, 0);
    for (int i = 0; i < car.getNumWheels(); ++i)
        ground += car.getWheelInfo(i).m_raycastInfo.m_contactPointWS;
    const float groundY = float(ground.y()) / float(std::max(car.getNumWheels(), 1));
    const float v = chassis->getLinearVelocity().length();
    const float w = chassis->getAngularVelocity().length();
    if (parked_) {
        const bool pushed = v > 1.0f || w > 1.0f || std::abs(groundY - parkedGroundY_) > 0.01f;
        if (!quiet || pushed) {
            parked_ = false;
            restFor_ = 0;
            return;
        }
        btTransform pose;
        pose.setOrigin(toBt(parkedPosition_));
        pose.setRotation(toBt(parkedRotation_));
        chassis->setCenterOfMassTransform(pose);
        chassis->setLinearVelocity(btVector3(0, 0, 0));
        chassis->setAngularVelocity(btVector3(0, 0, 0));
        return;
    }
    restFor_ = quiet && v < 0.3f && w < 0.3f ? restFor_ + dt : 0.0f;
    if (restFor_ < 0.3f) return;
    parked_ = true;
    parkedGroundY_ = groundY;
    parkedPosition_ = toGlm(chassis->getCenterOfMassTransform().getOrigin());
    parkedRotation_ = toGlm(chassis->getCenterOfMassTransform().getRotation());
    chassis->setLinearVelocity(btVector3(0, 0, 0));
    chassis->setAngularVelocity(btVector3(0, 0, 0));
}

std::string CarController::dumpState() const {
    // Pitch: nose up is positive; roll: right side down is positive (degrees).
    const float pitch = glm::degrees(std::asin(std::clamp(transform().forward().y, -1.0f, 1.0f)));
    const float roll = glm::degrees(std::asin(std::clamp(-transform().right().y, -1.0f, 1.0f)));
    return fmt::format(
        R"({{"car":{{"speed":{:.4f},"kmh":{:.2f},"gear":{},"rpm":{:.0f},"airborne":{},"wheelsOnGround":{},"parked":{},"steer":{:.3f},"steerAngle":{:.3f},"pitch":{:.2f},"roll":{:.2f},"upsideDown":{}}}}})",
        speed(), speedKmh(), gear(), rpm(), airborne() ? "true" : "false", wheelsOnGround(),
        parked_ ? "true" : "false", steer, steerAngle_, pitch, roll,
        transform().up().y < 0 ? "true" : "false");
}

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
        .field("steerFalloffSpeed", &CarController::steerFalloffSpeed)
        .field("steerSpeed", &CarController::steerSpeed)
        .field("steerRampIn", &CarController::steerRampIn)
        .field("steerRampOut", &CarController::steerRampOut)
        .field("yawDamping", &CarController::yawDamping)
        .field("airControl", &CarController::airControl)
        .field("airLeveling", &CarController::airLeveling)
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
