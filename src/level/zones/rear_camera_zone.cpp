#include "level/zones/rear_camera_zone.h"

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"

namespace qv {

void RearCameraZone::start() {
    if (comptcam)
        comptcam->setActive(false);
    else
        log::errorf("backcameracolider on '{}': comptcam is not set", gameObject().path());
}

void RearCameraZone::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player") && !other.compareTag("Aicar")) return;
    if (comptcam) comptcam->setActive(true);
}

void RearCameraZone::describe(ClassInfo<RearCameraZone>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"comptcam"});
    c.field("comptcam", &RearCameraZone::comptcam);
}

}  // namespace qv
