#include "level/backcameracolider.h"

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"

namespace qv {

void backcameracolider::start() {
    if (comptcam)
        comptcam->setActive(false);
    else
        log::errorf("backcameracolider on '{}': comptcam is not set", gameObject().path());
}

void backcameracolider::onTriggerEnter(Collider& other) {
    if (!other.compareTag("Player") && !other.compareTag("Aicar")) return;
    if (comptcam) comptcam->setActive(true);
}

void backcameracolider::describe(ClassInfo<backcameracolider>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"comptcam"});
    c.field("comptcam", &backcameracolider::comptcam);
}

}  // namespace qv
