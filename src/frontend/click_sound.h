// ClickSound — scene type "clicksound".
// A click sound for the button on the same object. It adds its own audio source when it starts
// and plays the clip as a one-shot, so quick presses overlap instead of cutting each other.
#pragma once
#include "platform/audio/audio.h"
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class Button;

class ClickSound : public Behaviour {
public:
    Asset<AudioClip> sound;

    // Looked up on this object at every use; nothing is cached.
    Button* button() const;
    AudioSource* source() const;

    void start() override;
    void PlaySound();

    static void describe(ClassInfo<ClickSound>& c);
};

}  // namespace qv
