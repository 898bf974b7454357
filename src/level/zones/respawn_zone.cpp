/*
 * Puts a car that enters the trigger back at a set pose and counts it.
 */
#include "level/zones/respawn_zone.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"

namespace qv {

void RespawnZone::describe(ClassInfo<RespawnZone>& c) {
    c.field("respawnPosition", &RespawnZone::respawnPosition)
        .field("respawnEuler", &RespawnZone::respawnEuler);
}

void RespawnZone::onTriggerEnter(Collider& other) {
    Rigidbody* body = other.attachedRigidbody();
    if (!body) return;
    // No tag is checked, so an opponent with a CarController is put back just as the player is.
    auto* car = body->gameObject().getComponent<CarController>();
    if (!car) return;
    ++respawns_;
    car->resetTo(respawnPosition, quatFromEuler(respawnEuler));
}

}  // namespace qv
