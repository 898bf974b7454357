#pragma once
// Small scene-building helpers shared by the physics and vehicle tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/register_platform.h"
#include "platform/scene/scene_manager.h"

namespace qv::test {

struct PhysicsFixture : ::testing::Test {
    PhysicsFixture() {
        registerPlatformTypes(Registry::get());
        world = &installPhysics(engine);
    }

    // Runs frames until `n` more fixed steps have happened (the frame ending the last one too).
    void steps(int n) {
        const long until = engine.fixedStepCount() + n;
        for (int guard = 0; engine.fixedStepCount() < until && guard < n * 10 + 10; ++guard)
            engine.frame();
    }

    GameObject* box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false) {
        GameObject* o = engine.createObject(name);
        o->transform().setPosition(pos);
        auto* c = o->addComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return o;
    }
    GameObject* ball(const std::string& name, glm::vec3 pos, float radius, float mass = 1.0f) {
        GameObject* o = engine.createObject(name);
        o->transform().setPosition(pos);
        o->addComponent<SphereCollider>()->radius = radius;
        o->addComponent<Rigidbody>()->mass = mass;
        return o;
    }
    // A wide flat floor whose top is at y = 0.
    GameObject* floor(float half = 500.0f) {
        return box("Floor", {0, -0.5f, 0}, {2 * half, 1, 2 * half});
    }

    Engine engine;
    PhysicsWorld* world = nullptr;
};

// Records the trigger reports one object's components receive, as "enter:Other" lines.
class TriggerLog : public Component {
public:
    std::vector<std::string>* out = nullptr;
    std::vector<long>* stepsSeen = nullptr;
    void onTriggerEnter(Collider& c) override { add("enter", c); }
    void onTriggerStay(Collider& c) override { add("stay", c); }
    void onTriggerExit(Collider& c) override { add("exit", c); }

private:
    void add(const char* kind, Collider& c) {
        out->push_back(gameObject().name() + " " + kind + " " + c.gameObject().name());
        if (stepsSeen) stepsSeen->push_back(engine().fixedStepCount());
    }
};

}  // namespace qv::test
