/*
 * Holds the camera above and behind the player's car, looking at it, with a heading that eases
 * towards the car's own.
 */
#include "level/overhead_camera.h"

#include <cmath>

#include "game_data/saved_data.h"
#include "level/chase_camera.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace qv {

void OverheadCamera::describe(ClassInfo<OverheadCamera>& c) {
    c.field("target", &OverheadCamera::target)
        .field("height", &OverheadCamera::height)
        .field("behind", &OverheadCamera::behind)
        .field("turnRate", &OverheadCamera::turnRate);
}

void OverheadCamera::lateUpdate() {
    // A car that is missing or switched off is looked up again by tag; clearing placed_ makes the
    // view snap to the new one.
    if (!target || !target->activeInHierarchy()) {
        target = engine().findWithTag(tags::kPlayer);
        if (!target) return;
        placed_ = false;
    }
    const Transform& car = target->transform();
    const float yaw = car.eulerAngles().y;
    // The first frame takes the car's heading at once: the view opens on the car, not on a swing.
    heading_ = placed_ ? lerpAngle(heading_, yaw, turnRate * float(engine().deltaTime())) : yaw;
    placed_ = true;
    const float h = glm::radians(heading_);
    const glm::vec3 p = car.position();
    // At heading 0 the camera sits `behind` metres back along z, at 90 degrees back along x.
    transform().setPosition({p.x - std::sin(h) * behind, p.y + height, p.z - std::cos(h) * behind});
    transform().lookAt(p);
}

}  // namespace qv
