#include "platform/register_platform.h"

#include "platform/audio/register_audio.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics_world.h"
#include "platform/render/register_render.h"
#include "platform/vehicle/vehicle_input.h"
#include "platform/ui/register_ui.h"

namespace qv {

void registerPlatformTypes() {
    registerAudioTypes();
    registerPhysicsTypes();
    registerVehicleTypes();
    registerRenderTypes();
    registerUiTypes();
}

}  // namespace qv
