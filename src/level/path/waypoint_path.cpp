#include "level/path/waypoint_path.h"

#include <algorithm>

#include "platform/core/reflection.h"

namespace qv {

void WaypointPath::start() {
    if (check) std::reverse(waypoints.begin(), waypoints.end());
}

std::vector<glm::vec3> WaypointPath::positions() const {
    std::vector<glm::vec3> out;
    out.reserve(waypoints.size());
    for (const Ref<GameObject>& w : waypoints)
        if (GameObject* o = w.get()) out.push_back(o->transform().position());
    return out;
}

void WaypointPath::describe(ClassInfo<WaypointPath>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"waypoints"});
    c.field("waypoints", &WaypointPath::waypoints).field("check", &WaypointPath::check);
}

}  // namespace qv
