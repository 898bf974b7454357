/*
 * Watches the engine's time scale every update and plays one swell on the change into slow motion,
 * not while it lasts.
 */
#include "platform/audio/slowmotion_sound.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"

namespace qv {

namespace {
// Both ends are excluded: 0.4 counts, a stopped 0 and normal 1 do not.
bool isSlowMotion(double scale) {
    return scale > 0 && scale < 1;
}
}  // namespace

void SlowMotionSound::loadClip() {
    // A clip already set is kept; start() retries if awake() got none.
    if (clip) return;
    std::string ignored;
    clip = Assets::load<AudioClip>("swell", ignored);
}

// Made as the scene loads, not in the first race frame.
void SlowMotionSound::awake() {
    loadClip();
}

void SlowMotionSound::start() {
    loadClip();
    source_ = gameObject().addComponent<AudioSource>();
    // Seeded from the current scale, so a start already in slow motion plays nothing.
    wasSlow_ = isSlowMotion(engine().timeScale());
}

void SlowMotionSound::update() {
    const bool slow = isSlowMotion(engine().timeScale());
    if (slow && !wasSlow_)
        if (AudioSource* s = source_.get()) s->playOneShot(clip, volume);
    wasSlow_ = slow;
}

void SlowMotionSound::describe(ClassInfo<SlowMotionSound>& c) {
    c.field("clip", &SlowMotionSound::clip).field("volume", &SlowMotionSound::volume);
}

}  // namespace qv
