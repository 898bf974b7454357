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

    void beforeFixedSteps() override;
    void fixedStep(double dt) override;
    void afterFixedSteps() override;
    void endFrame() override;
    void onActiveChanged(GameObject& o, bool active) override;
    void onComponentRemoved(Component& c) override;
    std::string dumpState() const override;

    // After a scene's load, before its first step: builds the shapes that cost most to make
    // (static triangle meshes, their bounding tree and edge data) so the first step does not.
    // What the world holds and in which order is left as the first step would make it.
    void prepare();

    // Moving bodies are drawn between the last two steps (off by default: headless runs and
    // tests see the stepped poses). Transforms show the blended pose from the end of the
    // frame's steps until the next steps begin.
    void setInterpolation(bool on);
    bool interpolation() const;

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
    // Run right after the simulation step, before poses are written back to transforms.
    int addPostStepHook(StepHook h);
    void removePostStepHook(int id);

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
