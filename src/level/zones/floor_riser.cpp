/*
 * Holds an object sunk below its authored place until the player's car is near, then eases it up.
 * start() saves the authored position in top_ before sinking the object, and update() works out
 * each height afresh from top_ and risen_, so no error builds up.
 */
#include "level/zones/floor_riser.h"

#include <algorithm>
#include <cmath>

#include "game_data/saved_data.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace qv {

void FloorRiser::start() {
    top_ = transform().position();
    transform().setPosition(top_ - glm::vec3(0, depth, 0));
    if (GameObject* b = beacon.get()) b->setActive(false);
}

// The player's car, looked up twice a second at most until found (a lookup walks the scene).
GameObject* FloorRiser::player() {
    if (GameObject* p = player_.get(); p && p->activeInHierarchy()) return p;
    sinceLook_ += float(engine().deltaTime());
    // sinceLook_ starts at 1e9, so the first call looks at once.
    if (sinceLook_ < 0.5f) return nullptr;
    sinceLook_ = 0;
    player_ = engine().findWithTag(tags::kPlayer);
    return player_.get();
}

void FloorRiser::update() {
    if (risen_ >= 1) return;
    if (!rising_) {
        const GameObject* p = player();
        if (!p || glm::distance(p->transform().position(), top_) > warnDistance) return;
        rising_ = true;
        if (auto* sound = gameObject().getComponent<AudioSource>()) sound->play();
    }
    // The floor of 0.05 keeps a zero `seconds` from dividing by zero.
    risen_ = std::min(1.0f, risen_ + float(engine().deltaTime()) / std::max(0.05f, seconds));
    // Smoothstep, slow at both ends: risen_ 0.25 gives k 0.156, 0.5 gives 0.5.
    const float k = risen_ * risen_ * (3 - 2 * risen_);
    transform().setPosition(top_ - glm::vec3(0, depth * (1 - k), 0));
    // Four flashes a second while it moves, steady once it stands.
    if (GameObject* b = beacon.get())
        b->setActive(risen_ >= 1 || std::fmod(risen_ * seconds * 4.0f, 1.0f) < 0.5f);
}

void FloorRiser::describe(ClassInfo<FloorRiser>& c) {
    c.field("depth", &FloorRiser::depth)
        .field("seconds", &FloorRiser::seconds)
        .field("warnDistance", &FloorRiser::warnDistance)
        .field("beacon", &FloorRiser::beacon);
}

}  // namespace qv
