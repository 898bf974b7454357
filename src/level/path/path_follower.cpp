#include "level/path/path_follower.h"

#include "level/path/bezier_path.h"
#include "level/path/waypoint_path.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

void PathFollower::update() {
    Move();
}

void PathFollower::Move() {
    // Looked up each frame: the waypoint list may change while the level runs.
    WaypointPath* path =
        waypointscontainer ? waypointscontainer->getComponent<WaypointPath>() : nullptr;
    const std::vector<glm::vec3> points = path ? path->positions() : std::vector<glm::vec3>{};
    if (points.empty()) {
        if (!reportedMissingPath_)
            log::errorf("CarScript on '{}': no waypoints to follow", gameObject().path());
        reportedMissingPath_ = true;
        return;
    }
    // No game time, no travel: the search would otherwise creep on by its last half-step
    // (1/32768 of a segment) in every paused frame.
    if (engine().deltaTime() <= 0.0) return;
    Transform& t = transform();
    const float reach = speed * static_cast<float>(engine().deltaTime());
    time_ = advanceAlongClosedPath(points, tangentLengths, time_, t.position(), reach);
    // The points read above serve the whole advance: nothing moves the waypoints meanwhile.
    const glm::vec3 here = plotClosedPath(points, tangentLengths, time_);
    const glm::vec3 ahead = plotClosedPath(points, tangentLengths, time_ + 0.001);
    t.setPosition(here);
    t.lookAt(here + (ahead - here));  // keeps its heading where the path has no direction
}

glm::vec3 PathFollower::CubicBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                 const glm::vec3& p3, float t) const {
    return cubicBezier(p0, p1, p2, p3, t);
}

void PathFollower::describe(ClassInfo<PathFollower>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"waypointscontainer"});
    c.field("waypointscontainer", &PathFollower::waypointscontainer)
        .field("tangentLengths", &PathFollower::tangentLengths)
        .field("speed", &PathFollower::speed);
}

}  // namespace qv
