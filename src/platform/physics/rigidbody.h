#pragma once
// A body the physics world simulates. Colliders on the same object and on child objects without a
// body of their own join it as one compound shape. A kinematic body holds its pose and moves only
// when game code writes its transform; a dynamic body's transform follows the simulation.
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class PhysicsWorld;
struct BodyRec;

enum class ForceMode {
    Force,          // newtons, scaled by 1/mass
    Acceleration,   // metres per second squared, whatever the mass
    Impulse,        // newton-seconds, applied at the next step
    VelocityChange  // metres per second, whatever the mass
};

class Rigidbody : public Component {
public:
    // Scene-settable fields; the world reads them before every step.
    float mass = 1.0f;
    float drag = 0.0f;          // linear damping, 1/s
    float angularDrag = 0.05f;  // angular damping, 1/s
    bool useGravity = true;
    // Centre of mass in the body's local frame (cars lower it so they land jumps).
    glm::vec3 centerOfMass{0.0f};

    bool isKinematic() const { return kinematic_; }
    // Switchable both ways at run time; a released body starts from rest.
    void setKinematic(bool on);

    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(const glm::vec3& w);

    // Accumulates until the next physics step and is applied there, so what several frames add
    // between two steps adds up.
    void addForce(const glm::vec3& v, ForceMode mode = ForceMode::Force);
    // Pending acceleration (m/s^2) for the next step, for inspection.
    glm::vec3 pendingAcceleration() const;

    // Teleports the body (both kinds), for resets; velocities are kept.
    void movePosition(const glm::vec3& p);
    void moveRotation(const glm::quat& q);

    void onEnable() override;
    void onDisable() override;
    static void describe(ClassInfo<Rigidbody>& c);

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    PhysicsWorld* world() const;
    bool kinematic_ = false;
    BodyRec* rec_ = nullptr;  // the world's record of this body, while it is in the world
    // Filled by the world; read back here while the body is not in the world.
    glm::vec3 velocity_{0.0f}, angularVelocity_{0.0f};
    glm::vec3 pendingAccel_{0.0f};   // mass-independent part
    glm::vec3 pendingForce_{0.0f};   // newtons
    glm::vec3 pendingDeltaV_{0.0f};  // impulses and velocity changes, as m/s
};

}  // namespace qv
