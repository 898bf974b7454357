#include "platform/register_platform.h"

#include "platform/audio/audio.h"
#include "platform/core/reflection.h"
#include "platform/ui/register_ui.h"

namespace qv {

void registerPlatformTypes() {
    registerType<AudioListener>("AudioListener");
    registerType<AudioSource>("AudioSource");
    registerUiTypes();
}

}  // namespace qv
