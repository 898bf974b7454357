// WaypointSpeed — scene type "WaypointSpeed".
// The speed a waypoint's stretch of road wants, for the drivers that follow it: a ramp taken
// fast enough to clear its gap, a bank held at the speed it is built for. 0 leaves the choice
// to the driver (cruise, corner or jump speed). A waypoint on a piece that turns the car over (a
// loop, a corkscrew) says so: the driver then measures to it in three dimensions and does not
// take the car's being upside down there for a flip.
#pragma once
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class WaypointSpeed : public Component {
public:
    float speed = 0;       // m/s
    bool inverts = false;  // on a loop or corkscrew

    static void describe(ClassInfo<WaypointSpeed>& c);
};

}  // namespace qv
