/*
 * Exposes a waypoint's wanted speed and its inverts flag to reflection by name.
 */
#include "platform/vehicle/waypoint_speed.h"

#include "platform/core/reflection.h"

namespace qv {

void WaypointSpeed::describe(ClassInfo<WaypointSpeed>& c) {
    c.field("speed", &WaypointSpeed::speed).field("inverts", &WaypointSpeed::inverts);
}

}  // namespace qv
