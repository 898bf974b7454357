/*
 * Slows the game when the player enters and starts the routine that ends it.
 */
#include "level/zones/slow_motion_zone.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"

namespace qv {

void SlowMotionZone::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    engine().setTimeScale(kTimeScale);
    startRoutine(stopslowmotion());
}

Routine SlowMotionZone::stopslowmotion() {
    // Counted in game time: 2 s at scale 0.4 last 5 real seconds.
    co_await wait(kSeconds);
    engine().setTimeScale(1.0);
}

void SlowMotionZone::describe(ClassInfo<SlowMotionZone>&) {}

}  // namespace qv
