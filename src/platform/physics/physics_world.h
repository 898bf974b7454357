#pragma once
// The physics system: one Bullet world per Engine, stepped once per fixed step of the engine
// (stepSimulation(dt, 1, dt)), gravity 9.81 down. After each step it writes dynamic bodies'
// poses back to their transforms and reports trigger contacts. Bullet stays behind this header.
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>

#include "platform/core/engine.h"

namespace qv {

class Collider;
class Rigidbody;
struct PhysicsWorldImpl;

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
};

class PhysicsWorld : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    void fixedStep(double dt) override;
    void endFrame() override;
    void onActiveChanged(GameObject& o, bool active) override;
    void onComponentRemoved(Component& c) override;
    std::string dumpState() const override;

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& g);
    long stepCount() const { return steps_; }

    // Closest non-trigger hit along a ray; `ignore` skips one body's colliders.
    std::optional<RaycastHit> raycast(const glm::vec3& from, const glm::vec3& dir, float maxDist,
                                      const Rigidbody* ignore = nullptr) const;

    // Called by components.
    void add(Rigidbody& rb);
    void remove(Rigidbody& rb);
    void add(Collider& c);
    void remove(Collider& c);

    // Hooks around each step, for the vehicle package (before: apply inputs; after: read state).
    using StepHook = std::function<void(double dt)>;
    int addPreStepHook(StepHook h);
    void removePreStepHook(int id);

    Engine& engine() const { return engine_; }
    PhysicsWorldImpl& impl() const { return *impl_; }  // internal: physics and vehicle .cpp only

private:
    Engine& engine_;
    std::unique_ptr<PhysicsWorldImpl> impl_;
    long steps_ = 0;
};

// Adds the PhysicsWorld system to an engine (once).
PhysicsWorld& installPhysics(Engine& engine);

}  // namespace qv
