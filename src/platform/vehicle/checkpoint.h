// Checkpoint — scene type "Checkpoint".
// A trigger across the road that remembers, per car, the furthest checkpoint the car has passed,
// so a reset (the reset key, a car stuck on its roof) can put it back there. Checkpoints are
// numbered along the course by `order`; driving back through an earlier one changes nothing.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class Engine;

// Where a reset puts a car: on the road at the checkpoint, facing along the course.
struct CheckpointPose {
    int order = 0;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
};

// The engine's record of which checkpoint each car passed last. One per engine, made when a
// checkpoint is first passed; entries of cars that are gone are dropped as new ones come.
class CheckpointLog {
public:
    void record(GameObject& car, const CheckpointPose& pose);
    std::optional<CheckpointPose> lastFor(const GameObject& car) const;
    void forget(const GameObject& car);
    // Made on first use.
    static CheckpointLog& of(Engine& engine);

private:
    struct Entry {
        Ref<GameObject> car;
        CheckpointPose pose;
    };
    std::vector<Entry> entries_;
};

class Checkpoint : public Behaviour {
public:
    int order = 0;               // position along the course, counted from the start
    float respawnHeight = 0.9f;  // metres above this object's origin the car is put back at

    void onTriggerEnter(Collider& other) override;
    CheckpointPose pose() const;
    static void describe(ClassInfo<Checkpoint>& c);
};

// The last checkpoint `car` passed in its engine; nothing when it has passed none.
std::optional<CheckpointPose> lastCheckpoint(const GameObject& car);

}  // namespace qv
