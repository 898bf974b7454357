#include "level/zones/boost_receiver.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "platform/physics/rigidbody.h"

namespace qv {

int BoostReceiver::noise = 0;

void BoostReceiver::start() {
    // A boost never carries over into a newly loaded level.
    noise = 0;
}

void BoostReceiver::update() {
    if (noise != 1) return;
    // Pushes added while the game is paused would all land on the first step after resuming
    // and fling the car; the push belongs to frames in which game time runs.
    if (engine().deltaTime() <= 0.0) return;
    if (Rigidbody* body = gameObject().getComponent<Rigidbody>())
        body->addForce(transform().forward() * kPush, ForceMode::Acceleration);
}

void BoostReceiver::describe(ClassInfo<BoostReceiver>&) {}

void BoostReceiver::registerSlots() {
    StaticSlots::add(noise, 0);
}

}  // namespace qv
