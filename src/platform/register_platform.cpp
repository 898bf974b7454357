#include "platform/register_platform.h"

#include "platform/audio/register_audio.h"
#include "platform/core/reflection.h"

namespace qv {

void registerPlatformTypes() {
    registerAudioTypes();
}

}  // namespace qv
