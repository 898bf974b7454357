/*
 * Ties the type names used in scenes to the component classes that carry them out.
 */
#include "level/zones/register_zones.h"

#include "level/zones/boost_receiver.h"
#include "level/zones/boost_zone.h"
#include "level/zones/floor_riser.h"
#include "level/zones/rear_camera_zone.h"
#include "level/zones/respawn_zone.h"
#include "level/zones/rising_floor.h"
#include "level/zones/slow_motion_zone.h"
#include "platform/core/reflection.h"

namespace qv {

void registerZoneTypes(Registry& r) {
    registerType<SlowMotionZone>(r, "slowmotion");
    registerType<BoostZone>(r, "fastroration");
    registerType<BoostReceiver>(r, "carspeed");
    // The boost flag is a static member, shared by all receivers, so it is registered apart from
    // the type, with 0 as its value.
    BoostReceiver::registerSlots();
    registerType<RearCameraZone>(r, "backcameracolider");
    registerType<RisingFloor>(r, "floorup");
    registerType<RespawnZone>(r, "RespawnZone");
    registerType<FloorRiser>(r, "FloorRiser");
}

}  // namespace qv
