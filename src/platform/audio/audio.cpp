/*
 * Keeps the listener's volume, pause and channel settings and passes what sources ask for on to
 * whichever backend is installed. Sources reach that backend through engine().audio(), so nothing
 * here makes sound itself. Listener gain is pushed the moment it changes, while music and effects
 * volumes are just stored and a serial raised; sources compare that serial in their late update
 * and then sync.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <atomic>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace qv {

std::uint64_t AudioClip::nextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

AudioSystem::AudioSystem() : backend_(std::make_unique<NullAudioBackend>()) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> b) {
    // A null argument installs the silent backend, so backend() still has an object to return. The
    // new backend has not been told the current gain and pause state, hence the two pushes that
    // follow.
    backend_ = b ? std::move(b) : std::make_unique<NullAudioBackend>();
    backend_->setListenerVolume(volume_ * master_);
    backend_->setPaused(paused_);
}

void AudioSystem::update() { backend_->update(); }

void AudioSystem::setListenerVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    backend_->setListenerVolume(volume_ * master_);
}

void AudioSystem::setPaused(bool p) {
    paused_ = p;
    backend_->setPaused(p);
}

void AudioSystem::setMasterVolume(float v) {
    master_ = std::clamp(v, 0.0f, 1.0f);
    backend_->setListenerVolume(volume_ * master_);
}

void AudioSystem::setChannelVolumes(float music, float effects) {
    music_ = std::clamp(music, 0.0f, 1.0f);
    effects_ = std::clamp(effects, 0.0f, 1.0f);
    // Compared in AudioSource::lateUpdate; without this step non-spatial sources would go on at
    // their old mix.
    ++channelSerial_;
}

void AudioListener::lateUpdate() {
    auto& t = transform();
    engine().audio().backend().setListenerPose(t.position(), t.forward(), t.up());
}

void AudioListener::describe(ClassInfo<AudioListener>&) {}

void AudioSource::play() {
    ++plays_;
    playing_ = true;
    engine().audio().backend().play(*this);
}

void AudioSource::stop() {
    playing_ = false;
    engine().audio().backend().stop(*this);
}

void AudioSource::playOneShot(const Asset<AudioClip>& c, float volumeScale) {
    if (!c) return;
    ++oneShots_;
    engine().audio().backend().playOneShot(*this, *c, volumeScale);
}

bool AudioSource::isPlaying() const { return engine().audio().backend().isPlaying(*this); }

void AudioSource::sync() { engine().audio().backend().sync(*this); }

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { engine().audio().backend().detach(*this); }

void AudioSource::onDestroy() { engine().audio().backend().release(*this); }

float AudioSource::mixedVolume() const {
    const AudioSystem& a = engine().audio();
    // With volume 0.5 and a music volume of 0.6, a music source plays at 0.3.
    return volume * (music ? a.musicVolume() : a.effectsVolume());
}

void AudioSource::lateUpdate() {
    const int serial = engine().audio().channelSerial();
    // Spatial sources are pushed on each late update because they may have moved; others wait for
    // a channel volume change.
    if (spatial || serial != channelSerial_) engine().audio().backend().sync(*this);
    channelSerial_ = serial;
}

void AudioSource::describe(ClassInfo<AudioSource>& c) {
    c.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("spatial", &AudioSource::spatial)
        .field("music", &AudioSource::music)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop);
}

}  // namespace qv
