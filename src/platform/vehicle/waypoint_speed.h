// WaypointSpeed — scene type "WaypointSpeed".
// The speed a waypoint's stretch of road wants, for the drivers that follow it: a ramp taken
// fast enough to clear its gap, a bank held at the speed it is built for. 0 leaves the choice
// to the driver (cruise, corner or jump speed).
#pragma once
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class WaypointSpeed : public Component {
public:
    float speed = 0;  // m/s

    static void describe(ClassInfo<WaypointSpeed>& c);
};

}  // namespace qv
