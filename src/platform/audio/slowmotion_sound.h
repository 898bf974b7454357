#pragma once
// Plays the slow-motion swell when the game's time scale drops into slow motion: below 1 but
// above 0 (0 is a stopped game: a finished level, a pause). It watches the time scale instead of
// the zones, so any slow motion, whoever sets it, sounds the same.
#include "platform/audio/audio.h"
#include "platform/core/ref.h"

namespace qv {

class SlowMotionSound : public Behaviour {
public:
    Asset<AudioClip> clip;  // empty: the sound asset "swell"
    float volume = 1.0f;

    void awake() override;
    void start() override;
    void update() override;
    static void describe(ClassInfo<SlowMotionSound>& c);

private:
    void loadClip();
    Ref<AudioSource> source_;
    bool wasSlow_ = false;
};

}  // namespace qv
