/*
 * Fills one registry with the component types of audio, physics, vehicles, rendering and UI by
 * calling each area's own registration function in turn.
 */
#include "platform/register_platform.h"

#include "platform/audio/register_audio.h"
#include "platform/physics/register_physics.h"
#include "platform/render/register_render.h"
#include "platform/ui/register_ui.h"
#include "platform/vehicle/register_vehicle.h"

namespace qv {

void registerPlatformTypes(Registry& r) {
    registerAudioTypes(r);
    registerPhysicsTypes(r);
    registerVehicleTypes(r);
    registerRenderTypes(r);
    registerUiTypes(r);
}

}  // namespace qv
