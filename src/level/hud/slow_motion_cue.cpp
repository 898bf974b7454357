/*
 * Compares the time scale with 0 and 1 each frame and switches the tag to match.
 */
#include "level/hud/slow_motion_cue.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"

namespace qv {

void SlowMotionCue::describe(ClassInfo<SlowMotionCue>& c) {
    c.require({"tag"}).field("tag", &SlowMotionCue::tag);
}

void SlowMotionCue::start() {
    // Sets the tag at once, so its state in the scene does not linger until the first update.
    update();
}

void SlowMotionCue::update() {
    GameObject* t = tag.get();
    if (!t) return;
    const double scale = engine().timeScale();
    const bool slowed = scale > 0 && scale < 1;
    if (t->activeSelf() != slowed) t->setActive(slowed);
}

}  // namespace qv
