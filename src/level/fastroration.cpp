#include "level/fastroration.h"

#include "level/carspeed.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"

namespace qv {

void fastroration::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    invoke("offf", kPushSeconds);
    ++pendingOffs_;
    carspeed::noise = 1;
    startRoutine(fastmotion());
}

void fastroration::offf() {
    if (pendingOffs_ > 0) --pendingOffs_;
    carspeed::noise = 0;
}

Routine fastroration::fastmotion() {
    co_await wait(kLifeSeconds);
    engine().setTimeScale(1.0);
    // A re-entry within the last half second scheduled an offf that the removal would cancel,
    // leaving the boost on for the rest of the level; end the push here instead.
    if (pendingOffs_ > 0) offf();
    engine().destroy(&gameObject());
}

void fastroration::describe(ClassInfo<fastroration>& c) {
    c.method("offf", &fastroration::offf);
}

}  // namespace qv
