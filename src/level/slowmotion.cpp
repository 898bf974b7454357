/*
 * When a collider tagged Player enters, the engine's time scale drops to kTimeScale, and a routine
 * sets it to 1 after waiting kSeconds.
 */
#include "level/slowmotion.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"

namespace qv {

void slowmotion::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    engine().setTimeScale(kTimeScale);
    startRoutine(stopslowmotion());
}

Routine slowmotion::stopslowmotion() {
    co_await wait(kSeconds);
    engine().setTimeScale(1.0);
}

void slowmotion::describe(ClassInfo<slowmotion>&) {}

}  // namespace qv
