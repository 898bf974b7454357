#pragma once
// Audio as the game sees it: one global listener (volume 0..1 as master gain, a pause flag that
// holds every source where it is), sources with a clip, and clips as assets. The backend behind
// AudioSystem is null (silent, headless default) or a real device.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

// Mono float samples at `sampleRate`; made by the game's synthesiser or loaded from data.
// A clip is not changed once it has been played: a device backend uploads it once, keyed by its
// serial. Copies get a serial of their own, so an edited copy is uploaded afresh.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
    double length() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }

    AudioClip() : serial_(nextSerial()) {}
    AudioClip(const AudioClip& o)
        : name(o.name), sampleRate(o.sampleRate), samples(o.samples), serial_(nextSerial()) {}
    AudioClip& operator=(const AudioClip& o) {
        name = o.name;
        sampleRate = o.sampleRate;
        samples = o.samples;
        serial_ = nextSerial();
        return *this;
    }
    AudioClip(AudioClip&& o) noexcept
        : name(std::move(o.name)),
          sampleRate(o.sampleRate),
          samples(std::move(o.samples)),
          serial_(o.serial_) {
        o.serial_ = nextSerial();
    }
    AudioClip& operator=(AudioClip&& o) noexcept {
        name = std::move(o.name);
        sampleRate = o.sampleRate;
        samples = std::move(o.samples);
        serial_ = o.serial_;
        o.serial_ = nextSerial();
        return *this;
    }
    std::uint64_t serial() const { return serial_; }

private:
    static std::uint64_t nextSerial();
    std::uint64_t serial_;
};

class AudioSource;

// What a device backend implements; the null backend does nothing and reports nothing.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual void setListenerVolume(float) {}
    virtual void setPaused(bool) {}
    virtual void setListenerPose(const glm::vec3&, const glm::vec3& /*forward*/,
                                 const glm::vec3& /*up*/) {}
    virtual void play(AudioSource&) {}
    virtual void playOneShot(AudioSource&, const AudioClip&, float /*volume*/) {}
    virtual void stop(AudioSource&) {}  // the source's own sound and its one-shots
    // The source is switched off: its own sound ends, one-shots already sounding ring out (a
    // button's click must survive the scene change that the button asked for).
    virtual void detach(AudioSource& s) { stop(s); }
    virtual void sync(AudioSource&) {}  // volume, pitch, loop, position changed
    virtual bool isPlaying(const AudioSource&) const { return false; }
    virtual void release(AudioSource&) {}  // gone for good; one-shots ring out as on detach
    virtual void update() {}
};

class NullAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "null"; }
};

class AudioSystem {
public:
    AudioSystem();
    ~AudioSystem();
    void setBackend(std::unique_ptr<AudioBackend> b);
    AudioBackend& backend() { return *backend_; }
    void update();

    // The global listener.
    float listenerVolume() const { return volume_; }
    void setListenerVolume(float v);
    bool paused() const { return paused_; }
    void setPaused(bool p);
    // Master volume from the user's settings, multiplied into the listener volume.
    float masterVolume() const { return master_; }
    void setMasterVolume(float v);
    // The player's music and effects volumes, times each source's own (AudioSource::music
    // says which it is). Sources pick a change up in their next late update.
    float musicVolume() const { return music_; }
    float effectsVolume() const { return effects_; }
    void setChannelVolumes(float music, float effects);
    int channelSerial() const { return channelSerial_; }

private:
    std::unique_ptr<AudioBackend> backend_;
    float volume_ = 1.0f;
    float master_ = 1.0f;
    float music_ = 1.0f, effects_ = 1.0f;
    int channelSerial_ = 0;
    bool paused_ = false;
};

// The listener's place in the world; usually on the active camera.
class AudioListener : public Component {
public:
    void lateUpdate() override;
    static void describe(ClassInfo<AudioListener>& c);
};

class AudioSource : public Behaviour {
public:
    Asset<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool spatial = false;  // 3D world sound; otherwise 2D (UI)
    bool music = false;    // on the music volume; otherwise on the effects volume
    // Spatial sources: full volume up to minDistance metres, fading with distance beyond it,
    // no further fade past maxDistance.
    float minDistance = 5.0f;
    float maxDistance = 500.0f;

    void play();
    void stop();
    // Mixes the clip over whatever is playing; never cuts a sound still playing.
    void playOneShot(const Asset<AudioClip>& c, float volumeScale = 1.0f);
    bool isPlaying() const;
    // Pushes changed volume, pitch, loop or position to the backend.
    void sync();
    // What a backend plays it at: `volume` times the player's music or effects volume.
    float mixedVolume() const;

    // Counters the null backend keeps so headless tests see what was asked.
    int playCount() const { return plays_; }
    int oneShotCount() const { return oneShots_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void lateUpdate() override;

    static void describe(ClassInfo<AudioSource>& c);

    // Backend-owned handle storage.
    unsigned backendHandle = 0;

private:
    int plays_ = 0;
    int oneShots_ = 0;
    bool playing_ = false;
    int channelSerial_ = 0;  // the channel volumes last pushed to the backend
};

}  // namespace qv
