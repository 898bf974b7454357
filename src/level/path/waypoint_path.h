// WaypointPath — scene type "AIWayPoints".
// The ordered waypoints of a closed path that PathFollower movers follow. The positions are read
// afresh on every evaluation, so moving a waypoint bends the path at once.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class WaypointPath : public Behaviour {
public:
    std::vector<Ref<GameObject>> waypoints;  // travel order; the path closes back to the first
    bool check = false;                      // reverse the order when the component starts

    void start() override;

    // World positions of the waypoints that still exist, in travel order.
    std::vector<glm::vec3> positions() const;

    static void describe(ClassInfo<WaypointPath>& c);
};

}  // namespace qv
