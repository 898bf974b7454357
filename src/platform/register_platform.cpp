#include "platform/register_platform.h"

#include "platform/audio/audio.h"
#include "platform/core/reflection.h"

namespace qv {

void registerPlatformTypes() {
    registerType<AudioListener>("AudioListener");
    registerType<AudioSource>("AudioSource");
}

}  // namespace qv
