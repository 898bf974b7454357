/*
 * Binds the two path components to the type names that scenes use for them.
 */
#include "level/path/register_path.h"

#include "level/path/path_follower.h"
#include "level/path/waypoint_path.h"
#include "platform/core/reflection.h"

namespace qv {

void registerPathTypes(Registry& r) {
    registerType<WaypointPath>(r, "AIWayPoints");
    registerType<PathFollower>(r, "CarScript");
}

}  // namespace qv
