/*
 * Turns a car entering a checkpoint's trigger into a stored respawn pose. onTriggerEnter finds the
 * car through the collider's rigidbody, builds the pose and hands it to the engine's CheckpointLog
 * service, which is made on the first such pass. lastCheckpoint reads that same log for a reset
 * and gives nothing while no log exists. Entries whose car is gone are dropped whenever record or
 * forget runs.
 */
#include "platform/vehicle/checkpoint.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"

namespace qv {

void CheckpointLog::record(GameObject& car, const CheckpointPose& pose) {
    std::erase_if(entries_, [](const Entry& e) { return !e.car; });
    for (Entry& e : entries_)
        if (e.car == &car) {
            // The comparison is strict: after order 3, passing 2 or another 3 leaves the stored
            // pose as it is.
            if (pose.order > e.pose.order) e.pose = pose;
            return;
        }
    entries_.push_back({Ref<GameObject>(&car), pose});
}

std::optional<CheckpointPose> CheckpointLog::lastFor(const GameObject& car) const {
    for (const Entry& e : entries_)
        if (e.car.get() == &car) return e.pose;
    return std::nullopt;
}

void CheckpointLog::forget(const GameObject& car) {
    std::erase_if(entries_, [&](const Entry& e) { return !e.car || e.car.get() == &car; });
}

CheckpointLog& CheckpointLog::of(Engine& engine) {
    if (CheckpointLog* log = engine.service<CheckpointLog>()) return *log;
    engine.provide(std::make_shared<CheckpointLog>());
    return *engine.service<CheckpointLog>();
}

void Checkpoint::describe(ClassInfo<Checkpoint>& c) {
    c.field("order", &Checkpoint::order).field("respawnHeight", &Checkpoint::respawnHeight);
}

CheckpointPose Checkpoint::pose() const {
    const Transform& t = gameObject().transform();
    // Upright and level whatever the road does here: only the heading is kept.
    const glm::vec3 f = t.rotation() * glm::vec3(0, 0, 1);
    // Local +Z is forward, so a forward of (1, 0, 0) gives a heading of 90 degrees, and turning +Z
    // that far about Y gives +X again.
    const float heading = std::atan2(f.x, f.z);
    return {order, t.position() + glm::vec3(0, respawnHeight, 0),
            glm::angleAxis(heading, glm::vec3(0, 1, 0))};
}

void Checkpoint::onTriggerEnter(Collider& other) {
    Rigidbody* body = other.attachedRigidbody();
    if (!body) return;
    GameObject& car = body->gameObject();
    if (!car.getComponent<CarController>()) return;
    CheckpointLog::of(engine()).record(car, pose());
}

std::optional<CheckpointPose> lastCheckpoint(const GameObject& car) {
    const CheckpointLog* log = car.engine().service<CheckpointLog>();
    return log ? log->lastFor(car) : std::nullopt;
}

}  // namespace qv
