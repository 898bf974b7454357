#include "platform/register_platform.h"

#include "platform/audio/audio.h"
#include "platform/core/reflection.h"
#include "platform/render/register_render.h"

namespace qv {

void registerPlatformTypes() {
    registerType<AudioListener>("AudioListener");
    registerType<AudioSource>("AudioSource");
    registerRenderTypes();
}

}  // namespace qv
