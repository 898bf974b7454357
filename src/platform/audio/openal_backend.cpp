/*
 * Plays the game's sources through OpenAL, either on the default output device or on a loopback
 * device whose mix render() hands back as samples. Each AudioSource that plays gets a slot holding
 * one OpenAL source for its own sound, while one-shots share a fixed pool of voices and outlive a
 * detach or release. Samples are uploaded on first use and shared by clip serial. The listener's
 * pause holds whatever is playing and lists it, so that resuming restarts just those sources.
 * Calls that touch OpenAL state first make this backend's context current, and Impl's destructor
 * frees everything, including after a setup that failed halfway.
 */
#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"

namespace qv {

namespace {

// Our world is left-handed (z forward), OpenAL's right-handed: mirroring z keeps +x on the right.
glm::vec3 toAl(const glm::vec3& v) {
    return {v.x, v.y, -v.z};
}

// Paused counts as sounding, so a voice held by the listener's pause isn't taken for a free one.
bool isSounding(ALuint src) {
    ALint state = AL_STOPPED;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// OpenAL Soft prints its own failures to stderr; the game reports a missing device in one line
// of its own, so keep the library quiet unless the user asked for its log.
void quietLibraryLog() {
    // The final 0 means don't overwrite: a level the user has already set in the environment
    // stays.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
}

// ALSA reports a missing card in several lines of its own on stderr while OpenAL probes it; the
// game says it once in its own words, so the probe runs with ALSA's reporter silenced.
class QuietAlsaProbe {
public:
    QuietAlsaProbe() {
        // Looked up at run time, so the program needs no link to ALSA; where the library or the
        // function is absent, the probe simply runs unsilenced.
        lib_ = dlopen("libasound.so.2", RTLD_LAZY);
        if (lib_) set_ = reinterpret_cast<SetHandler>(dlsym(lib_, "snd_lib_error_set_handler"));
        if (set_) set_(&silent);
    }
    ~QuietAlsaProbe() {
        if (set_) set_(nullptr);  // ALSA's own reporter again
        // Comes after the handler is reset, since set_ points into this library. It drops only the
        // reference taken here.
        if (lib_) dlclose(lib_);
    }
    QuietAlsaProbe(const QuietAlsaProbe&) = delete;
    QuietAlsaProbe& operator=(const QuietAlsaProbe&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void silent(const char*, int, const char*, int, const char*, ...) {}
    void* lib_ = nullptr;
    SetHandler set_ = nullptr;
};

}  // namespace

struct OpenALBackend::Impl {
    // One per AudioSource that has played. A slot without an owner is free, but keeps its OpenAL
    // source for the next one.
    struct Slot {
        ALuint source = 0;
        const AudioSource* owner = nullptr;  // compared, never dereferenced
    };
    // One member of the one-shot pool. A null owner doesn't mean silent: an orphaned voice may
    // still be ringing out.
    struct Voice {
        ALuint source = 0;
        const AudioSource* owner = nullptr;
        // Value of oneShotCounter at the start, an order rather than a time; the lowest is the
        // oldest.
        std::uint64_t startedAt = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int rate = 0;
    bool floatBuffers = false;
    // Set for loopback only, which is why render() checks the loopback flag first.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;

    // Entries stay until the backend is destroyed, so a clip is uploaded once per backend.
    std::unordered_map<std::uint64_t, ALuint> buffers;  // by clip serial
    std::vector<Slot> slots;                            // AudioSource::backendHandle - 1
    std::vector<Voice> voices;
    std::vector<ALuint> held;  // voices the listener's pause is holding
    std::uint64_t oneShotCounter = 0;
    bool paused = false;
    int errorsLogged = 0;

    ~Impl() {
        // Setup can fail after the device opened but before a context existed; then there are no
        // OpenAL objects to delete.
        if (!context) {
            if (device) alcCloseDevice(device);
            return;
        }
        use();
        // Sources go before buffers, because OpenAL refuses to delete a buffer that is still
        // attached to a source. The context is then released before it is destroyed, and the
        // device is closed last.
        for (auto& s : slots)
            if (s.source) alDeleteSources(1, &s.source);
        for (auto& v : voices) alDeleteSources(1, &v.source);
        for (auto& [serial, b] : buffers) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    // Several backends may live at once (tests); each call works on its own context.
    void use() const {
        // The current context is process-wide, so a call without this could act on another
        // backend's sources.
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // Shared end of both open functions. It accepts a null context and reports it; on false the
    // caller drops the Impl, whose destructor cleans up.
    bool finishSetup(std::string& error) {
        if (!context) {
            error = "cannot create an audio context";
            return false;
        }
        use();
        floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32");
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        voices.resize(kOneShotVoices);
        // The pool is created up front, so playing a one-shot never has to create a source.
        for (auto& v : voices) alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            error = "cannot create audio sources";
            return false;
        }
        return true;
    }

    ALuint bufferFor(const AudioClip& clip) {
        // Keyed by serial, not by address or name, so a new clip at a reused address can't pick up
        // old samples.
        if (auto it = buffers.find(clip.serial()); it != buffers.end()) return it->second;
        ALuint b = 0;
        alGenBuffers(1, &b);
        const int rateHz = clip.sampleRate > 0 ? clip.sampleRate : 44100;
        if (floatBuffers) {
            alBufferData(b, AL_FORMAT_MONO_FLOAT32, clip.samples.data(),
                         ALsizei(clip.samples.size() * sizeof(float)), rateHz);
        } else {
            // Without float support, samples become 16-bit. The clamp comes first because an
            // overflowing cast would be undefined: 1.5 becomes 32767, and 0.5 becomes 16383.
            std::vector<std::int16_t> pcm(clip.samples.size());
            for (std::size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = std::int16_t(std::clamp(clip.samples[i], -1.0f, 1.0f) * 32767.0f);
            alBufferData(b, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), rateHz);
        }
        buffers[clip.serial()] = b;
        return b;
    }

    Slot* slotOf(const AudioSource& s) {
        const unsigned h = s.backendHandle;
        // Handles are index plus one, so 3 means slots[2] and 0 means none. The owner check
        // rejects a handle that was copied from another source or whose slot has changed hands.
        if (h == 0 || h > slots.size() || slots[h - 1].owner != &s) return nullptr;
        return &slots[h - 1];
    }

    Slot& ensureSlot(AudioSource& s) {
        // A source keeps its slot across plays, which lets sync() and stop() find the sound again.
        if (Slot* existing = slotOf(s)) return *existing;
        std::size_t i = 0;
        while (i < slots.size() && slots[i].owner) ++i;
        // Growing the vector may move the slots, so a Slot reference must not be kept across
        // another ensureSlot call.
        if (i == slots.size()) slots.push_back({});
        Slot& slot = slots[i];
        if (!slot.source) alGenSources(1, &slot.source);
        slot.owner = &s;
        s.backendHandle = unsigned(i + 1);
        return slot;
    }

    // Sets both branches in full, since a voice may have served a source of the other kind just
    // before.
    static void applyParams(ALuint src, AudioSource& s, float gain) {
        alSourcef(src, AL_GAIN, std::max(0.0f, gain));
        // OpenAL rejects a pitch of zero or below, so the range is kept positive.
        alSourcef(src, AL_PITCH, std::clamp(s.pitch, 0.05f, 8.0f));
        if (s.spatial) {
            const glm::vec3 p = toAl(s.transform().position());
            alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(src, AL_POSITION, p.x, p.y, p.z);
            // With rolloff 1 and the clamped inverse model, gain is minDistance over distance: at
            // the defaults, 50 m gives 5 / 50 = 0.1, and beyond 500 m it stays at 0.01.
            alSourcef(src, AL_REFERENCE_DISTANCE, std::max(0.01f, s.minDistance));
            alSourcef(src, AL_MAX_DISTANCE, std::max(s.minDistance, s.maxDistance));
            alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
        } else {
            // Relative to the listener at offset zero, with no rolloff: the sound stays centred
            // and at full gain wherever the listener goes.
            alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(src, AL_POSITION, 0, 0, 0);
            alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
        }
    }

    void hold(ALuint src) {
        alSourcePause(src);
        // Listed once at most, even if the same source is held again during one pause.
        if (std::find(held.begin(), held.end(), src) == held.end()) held.push_back(src);
    }
    // Called wherever a source is stopped, so the list names only sources the pause still holds.
    void unhold(ALuint src) { held.erase(std::remove(held.begin(), held.end(), src), held.end()); }

    // Leaves the voices sounding but cuts the tie, so a later stop() from the same source, or from
    // a new one at the same address, doesn't end them.
    void orphanVoicesOf(const AudioSource& s) {
        for (auto& v : voices)
            if (v.owner == &s) v.owner = nullptr;
    }

    void stopVoicesOf(const AudioSource& s) {
        for (auto& v : voices)
            if (v.owner == &s) {
                alSourceStop(v.source);
                unhold(v.source);
                v.owner = nullptr;
            }
    }

    // Returns the first silent voice. If all are sounding it stops the one started earliest: with
    // starts 7, 5 and 9, the voice numbered 5 is reused.
    Voice& freeVoice() {
        Voice* oldest = &voices.front();
        for (auto& v : voices) {
            if (!isSounding(v.source)) return v;
            if (v.startedAt < oldest->startedAt) oldest = &v;
        }
        alSourceStop(oldest->source);
        unhold(oldest->source);
        return *oldest;
    }
};

OpenALBackend::OpenALBackend(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
OpenALBackend::~OpenALBackend() = default;

std::unique_ptr<OpenALBackend> OpenALBackend::openDevice(std::string& error) {
    quietLibraryLog();
    auto d = std::make_unique<Impl>();
    {
        // The scope ends straight after the open, so ALSA's messages are muted for the probe
        // alone.
        QuietAlsaProbe quiet;
        d->device = alcOpenDevice(nullptr);
    }
    if (!d->device) {
        error = "no audio output device could be opened";
        return nullptr;
    }
    // A limiter on the master: loud moments (a crash over the engine and a landing) duck the
    // mix for a few milliseconds instead of clipping; below full scale it changes nothing.
    const ALCint attrs[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    d->context = alcCreateContext(d->device, attrs);
    // A null context is caught in here; on failure d goes out of scope and closes the device.
    if (!d->finishSetup(error)) return nullptr;
    ALCint hz = 0;
    // The device chooses its own rate, so it is read back rather than assumed.
    alcGetIntegerv(d->device, ALC_FREQUENCY, 1, &hz);
    d->rate = hz;
    return std::unique_ptr<OpenALBackend>(new OpenALBackend(std::move(d)));
}

std::unique_ptr<OpenALBackend> OpenALBackend::openLoopback(int sampleRate, std::string& error) {
    quietLibraryLog();
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL has no loopback device (ALC_SOFT_loopback missing)";
        return nullptr;
    }
    // Extension functions are fetched by name because the library need not export them; both are
    // checked before a device is opened.
    auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto renderFn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoop || !renderFn) {
        error = "OpenAL loopback functions are missing";
        return nullptr;
    }
    auto d = std::make_unique<Impl>();
    d->device = openLoop(nullptr);
    if (!d->device) {
        error = "cannot open the OpenAL loopback device";
        return nullptr;
    }
    // Plain stereo panning without HRTF, so measured levels follow the gains; the master limiter
    // as on a device, which only acts at full scale.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,
                            sampleRate,
                            ALC_HRTF_SOFT,
                            ALC_FALSE,
                            ALC_OUTPUT_LIMITER_SOFT,
                            ALC_TRUE,
                            0};
    // The render format is fixed here: render() relies on stereo floats at sampleRate.
    d->context = alcCreateContext(d->device, attrs);
    d->loopback = true;
    d->rate = sampleRate;
    d->renderSamples = renderFn;
    if (!d->finishSetup(error)) return nullptr;
    return std::unique_ptr<OpenALBackend>(new OpenALBackend(std::move(d)));
}

const char* OpenALBackend::name() const {
    return d_->loopback ? "openal-loopback" : "openal";
}
bool OpenALBackend::isLoopback() const {
    return d_->loopback;
}
int OpenALBackend::sampleRate() const {
    return d_->rate;
}

void OpenALBackend::setListenerVolume(float v) {
    // Listener gain scales the whole mix, so sources need no update when it changes.
    d_->use();
    alListenerf(AL_GAIN, std::max(0.0f, v));
}

void OpenALBackend::setPaused(bool p) {
    // A repeated call changes nothing; in particular, a second pause doesn't rebuild the list.
    if (p == d_->paused) return;
    d_->use();
    d_->paused = p;
    if (p) {
        auto holdIfPlaying = [&](ALuint src) {
            ALint state = AL_STOPPED;
            alGetSourcei(src, AL_SOURCE_STATE, &state);
            // Only sources playing now are held. Ones that have finished or never started are left
            // out, so resuming can't replay them.
            if (state == AL_PLAYING) d_->hold(src);
        };
        for (auto& s : d_->slots)
            if (s.owner) holdIfPlaying(s.source);
        // Orphaned voices are held too, so there is no owner check here.
        for (auto& v : d_->voices) holdIfPlaying(v.source);
        return;
    }
    for (ALuint src : d_->held) {
        ALint state = AL_STOPPED;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED) alSourcePlay(src);  // continues from where it was held
    }
    d_->held.clear();
}

void OpenALBackend::setListenerPose(const glm::vec3& pos, const glm::vec3& forward,
                                    const glm::vec3& up) {
    d_->use();
    const glm::vec3 p = toAl(pos), f = toAl(forward), u = toAl(up);
    // OpenAL expects six floats in one array, forward first and then up.
    const ALfloat orientation[] = {f.x, f.y, f.z, u.x, u.y, u.z};
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenALBackend::play(AudioSource& s) {
    // Without a clip the call has no effect, and a sound already playing goes on.
    if (!s.clip) return;
    d_->use();
    auto& slot = d_->ensureSlot(s);
    // OpenAL won't change the buffer of a playing or paused source, so it is stopped first. This
    // also makes play() restart from the beginning.
    alSourceStop(slot.source);
    d_->unhold(slot.source);
    alSourcei(slot.source, AL_BUFFER, ALint(d_->bufferFor(*s.clip)));
    alSourcei(slot.source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    Impl::applyParams(slot.source, s, s.mixedVolume());
    alSourcePlay(slot.source);
    // Started under the pause: held at its first sample until the listener resumes.
    if (d_->paused) d_->hold(slot.source);
}

void OpenALBackend::playOneShot(AudioSource& s, const AudioClip& clip, float volume) {
    // A one-shot asked for while the listener is paused is dropped, not queued: a click heard
    // seconds later, when sound comes back, would be wrong.
    if (d_->paused || clip.samples.empty()) return;
    d_->use();
    // The voice comes back silent, so its buffer can be replaced at once.
    auto& v = d_->freeVoice();
    v.owner = &s;
    v.startedAt = ++d_->oneShotCounter;
    alSourcei(v.source, AL_BUFFER, ALint(d_->bufferFor(clip)));
    alSourcei(v.source, AL_LOOPING, AL_FALSE);
    // Set once: sync() touches only the slot, so a spatial one-shot stays where it began and keeps
    // its gain. A mixed volume of 0.5 with a scale of 0.8 starts at 0.4.
    Impl::applyParams(v.source, s, s.mixedVolume() * volume);
    alSourcePlay(v.source);
}

void OpenALBackend::stop(AudioSource& s) {
    d_->use();
    if (auto* slot = d_->slotOf(s)) {
        alSourceStop(slot->source);
        d_->unhold(slot->source);
    }
    d_->stopVoicesOf(s);
}

void OpenALBackend::detach(AudioSource& s) {
    d_->use();
    // The slot keeps its owner, so the source gets the same one when it plays again.
    if (auto* slot = d_->slotOf(s)) {
        alSourceStop(slot->source);
        d_->unhold(slot->source);
    }
    d_->orphanVoicesOf(s);
}

void OpenALBackend::sync(AudioSource& s) {
    auto* slot = d_->slotOf(s);
    // A source that has never played has no slot, and none is made for it here.
    if (!slot) return;
    d_->use();
    alSourcei(slot->source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    Impl::applyParams(slot->source, s, s.mixedVolume());
}

bool OpenALBackend::isPlaying(const AudioSource& s) const {
    auto* slot = d_->slotOf(s);
    if (!slot) return false;
    d_->use();
    // Remains true while the listener's pause holds the sound.
    return isSounding(slot->source);
}

void OpenALBackend::release(AudioSource& s) {
    d_->use();
    if (auto* slot = d_->slotOf(s)) {
        alSourceStop(slot->source);
        d_->unhold(slot->source);
        // Lets go of the clip's buffer before the slot is offered to another source; the OpenAL
        // source itself is kept for reuse.
        alSourcei(slot->source, AL_BUFFER, 0);
        slot->owner = nullptr;
    }
    s.backendHandle = 0;
    // The owner pointer is about to go stale, and its address could later belong to a different
    // source.
    d_->orphanVoicesOf(s);
}

void OpenALBackend::update() {
    d_->use();
    // A fault that repeats every frame must not flood the log: a few lines, then quiet.
    if (ALenum e = alGetError(); e != AL_NO_ERROR && d_->errorsLogged < 3) {
        ++d_->errorsLogged;
        log::errorf("audio: OpenAL error 0x{:x}{}", e,
                    d_->errorsLogged == 3 ? " (further OpenAL errors are not logged)" : "");
    }
}

void OpenALBackend::render(float* interleavedStereo, int frames) {
    if (!d_->loopback || frames <= 0) return;
    d_->use();
    // frames counts left and right pairs, so the caller's buffer must hold 2 * frames floats: 512
    // frames need 1024.
    d_->renderSamples(d_->device, interleavedStereo, frames);
}

int OpenALBackend::busyOneShotVoices() const {
    d_->use();
    int n = 0;
    // Voices held by the pause and orphaned ones count as busy too.
    for (const auto& v : d_->voices) n += isSounding(v.source) ? 1 : 0;
    return n;
}

}  // namespace qv
