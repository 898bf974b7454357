/*
 * Plays a clip when the button on the same object is clicked. start() sets up an audio source and
 * adds a listener to the button, and the listener ends in PlaySound(), which is also registered by
 * name as a handler.
 */
#include "frontend/click_sound.h"

#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/ui/button.h"

namespace qv {

void ClickSound::describe(ClassInfo<ClickSound>& c) {
    c.field("sound", &ClickSound::sound).method("PlaySound", &ClickSound::PlaySound);
}

Button* ClickSound::button() const {
    return gameObject().getComponent<Button>();
}
AudioSource* ClickSound::source() const {
    return gameObject().getComponent<AudioSource>();
}

void ClickSound::start() {
    gameObject().addComponent<AudioSource>();
    AudioSource* s = source();
    s->clip = sound;
    s->playOnAwake = false;
    if (Button* b = button()) {
        // The listener may outlive this component (removed while its button stays).
        Ref<ClickSound> self(this);
        // Captures the Ref, not `this`: get() yields null once the component is gone, and the
        // click then plays nothing.
        b->addListener([self] {
            if (ClickSound* c = self.get()) c->PlaySound();
        });
    }
}

void ClickSound::PlaySound() {
    if (AudioSource* s = source()) s->playOneShot(sound);
}

}  // namespace qv
