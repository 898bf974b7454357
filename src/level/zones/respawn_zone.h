#pragma once
// A trigger at the bottom of a jump's ditch: a car that falls short is put back on the road
// before the ramp, at rest, so a missed jump costs time rather than the race.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class RespawnZone : public Behaviour {
public:
    glm::vec3 respawnPosition{0};
    glm::vec3 respawnEuler{0};  // degrees
    int respawns() const { return respawns_; }

    void onTriggerEnter(Collider& other) override;
    static void describe(ClassInfo<RespawnZone>& c);

private:
    int respawns_ = 0;
};

}  // namespace qv
