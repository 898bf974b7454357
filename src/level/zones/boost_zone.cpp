#include "level/zones/boost_zone.h"

#include "level/zones/boost_receiver.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"

namespace qv {

void BoostZone::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player")) return;
    invoke("offf", kPushSeconds);
    ++pendingOffs_;
    BoostReceiver::noise = 1;
    startRoutine(fastmotion());
}

void BoostZone::offf() {
    if (pendingOffs_ > 0) --pendingOffs_;
    BoostReceiver::noise = 0;
}

Routine BoostZone::fastmotion() {
    co_await wait(kLifeSeconds);
    engine().setTimeScale(1.0);
    // A re-entry within the last half second scheduled an offf that the removal would cancel,
    // leaving the boost on for the rest of the level; end the push here instead.
    if (pendingOffs_ > 0) offf();
    engine().destroy(&gameObject());
}

void BoostZone::describe(ClassInfo<BoostZone>& c) {
    c.method("offf", &BoostZone::offf);
}

}  // namespace qv
