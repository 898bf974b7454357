/*
 * Gives the button on its object a click sound. start() prepares an audio source and hooks a
 * listener to the button; the listener calls PlaySound(), which describe() also registers as a
 * handler.
 */
#include "frontend/clicksound.h"

#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/ui/button.h"

namespace qv {

void clicksound::describe(ClassInfo<clicksound>& c) {
    c.field("sound", &clicksound::sound).method("PlaySound", &clicksound::PlaySound);
}

Button* clicksound::button() const {
    return gameObject().getComponent<Button>();
}
AudioSource* clicksound::source() const {
    return gameObject().getComponent<AudioSource>();
}

void clicksound::start() {
    gameObject().addComponent<AudioSource>();
    AudioSource* s = source();
    s->clip = sound;
    s->playOnAwake = false;
    if (Button* b = button()) {
        // The listener may outlive this component (removed while its button stays).
        Ref<clicksound> self(this);
        // The lambda holds a Ref instead of `this`, so a click after the component is gone finds
        // null and does nothing.
        b->addListener([self] {
            if (clicksound* c = self.get()) c->PlaySound();
        });
    }
}

void clicksound::PlaySound() {
    if (AudioSource* s = source()) s->playOneShot(sound);
}

}  // namespace qv
