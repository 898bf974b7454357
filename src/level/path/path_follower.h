// PathFollower — scene type "CarScript".
// Moves its object for ever around the closed Bezier path through the waypoints of an
// WaypointPath, at `speed` world units per second of game time, facing along the path.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class PathFollower : public Behaviour {
public:
    Ref<GameObject> waypointscontainer;  // carries the WaypointPath to follow
    float tangentLengths = 1.0f;         // Bezier handle length at every waypoint
    float speed = 1.0f;                  // world units per second of game time

    void update() override;
    // One frame's advance: finds the path point at this frame's travel distance from the
    // object, moves the object there and turns it to look along the path.
    void Move();

    glm::vec3 CubicBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                          const glm::vec3& p3, float t) const;

    // The path parameter reached so far (whole part: segment; fraction: place inside it).
    double pathTime() const { return time_; }

    static void describe(ClassInfo<PathFollower>& c);

private:
    // Kept in double: a float parameter loses the 0.0001 resolution of the search after a
    // thousand segments, and the search would then stall.
    double time_ = 0.0;
    bool reportedMissingPath_ = false;
};

}  // namespace qv
