#include "level/CarScript.h"

#include "level/AIWayPoints.h"
#include "level/bezier_path.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

void CarScript::update() {
    Move();
}

void CarScript::Move() {
    // Looked up each frame: the waypoint list may change while the level runs.
    AIWayPoints* path =
        waypointscontainer ? waypointscontainer->getComponent<AIWayPoints>() : nullptr;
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
    const glm::vec3 here = Plot(time_);
    const glm::vec3 ahead = Plot(time_ + 0.001);
    t.setPosition(here);
    t.lookAt(here + (ahead - here));  // keeps its heading where the path has no direction
}

glm::vec3 CarScript::CubicBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                 const glm::vec3& p3, float t) const {
    return cubicBezier(p0, p1, p2, p3, t);
}

glm::vec3 CarScript::Plot(double t) const {
    AIWayPoints* path =
        waypointscontainer ? waypointscontainer->getComponent<AIWayPoints>() : nullptr;
    const std::vector<glm::vec3> points = path ? path->positions() : std::vector<glm::vec3>{};
    return points.empty() ? transform().position() : plotClosedPath(points, tangentLengths, t);
}

void CarScript::describe(ClassInfo<CarScript>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"waypointscontainer"});
    c.field("waypointscontainer", &CarScript::waypointscontainer)
        .field("tangentLengths", &CarScript::tangentLengths)
        .field("speed", &CarScript::speed);
}

}  // namespace qv
