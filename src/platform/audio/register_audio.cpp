/*
 * Connects audio to the engine at start-up in two separate steps: registration of the types and
 * the clip loader, then the choice of an output backend. A device that fails to open is not an
 * error for the caller.
 */
#include "platform/audio/register_audio.h"

#include "platform/audio/audio.h"
#include "platform/audio/engine_sound.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/slowmotion_sound.h"
#include "platform/audio/synth.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

void registerAudioTypes(Registry& r) {
    registerType<AudioListener>(r, "AudioListener");
    registerType<AudioSource>(r, "AudioSource");
    registerType<EngineSound>(r, "EngineSound");
    registerType<SlowMotionSound>(r, "SlowMotionSound");
    Assets::setLoader<AudioClip>(&loadSoundAsset);
}

void installAudio(Engine& engine, bool headless) {
    if (headless) return;
    std::string error;
    // On success the engine takes ownership of the device; otherwise `error` holds the reason for
    // the log.
    if (auto device = OpenALBackend::openDevice(error)) {
        engine.audio().setBackend(std::move(device));
        return;
    }
    log::infof("audio: {}; the game runs without sound", error);
}

}  // namespace qv
