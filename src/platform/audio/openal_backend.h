#pragma once
// The OpenAL Soft backend: a real output device for the windowed game, or a loopback device that
// mixes into memory on request (tests, recordings) and needs no sound hardware.
//
// Contract: every AudioSource gets one OpenAL source for play(); playOneShot() borrows a voice
// from a small shared pool, so one-shots mix over each other and over the source's own sound;
// stop() ends them, while a disabled or destroyed source lets them ring out.
// The listener's pause holds every playing voice where it is and resumes exactly those.
#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace qv {

class OpenALBackend : public AudioBackend {
public:
    // Voices shared by all one-shot plays; when all are busy the oldest one is taken.
    static constexpr int kOneShotVoices = 8;

    // The default output device; null with a reason in `error` when none opens.
    static std::unique_ptr<OpenALBackend> openDevice(std::string& error);
    // A loopback device mixing stereo float frames at `sampleRate` into render().
    static std::unique_ptr<OpenALBackend> openLoopback(int sampleRate, std::string& error);

    ~OpenALBackend() override;

    const char* name() const override;
    void setListenerVolume(float v) override;
    void setPaused(bool p) override;
    void setListenerPose(const glm::vec3& pos, const glm::vec3& forward,
                         const glm::vec3& up) override;
    void play(AudioSource& s) override;
    void playOneShot(AudioSource& s, const AudioClip& clip, float volume) override;
    void stop(AudioSource& s) override;
    void detach(AudioSource& s) override;
    void sync(AudioSource& s) override;
    bool isPlaying(const AudioSource& s) const override;
    void release(AudioSource& s) override;
    void update() override;

    bool isLoopback() const;
    int sampleRate() const;
    // Loopback only: mixes the next `frames` frames as interleaved left/right floats.
    void render(float* interleavedStereo, int frames);
    // One-shot voices sounding (or held by the pause) right now.
    int busyOneShotVoices() const;

    struct Impl;

private:
    explicit OpenALBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

}  // namespace qv
