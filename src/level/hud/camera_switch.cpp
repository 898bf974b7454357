#include "level/hud/camera_switch.h"

#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

void CameraSwitch::start() {
    flag = false;
}

void CameraSwitch::buttonPress() {
    const bool show = !flag;
    log::info(show ? "Falseeeeeee" : "truuuuuuuu");
    // A short or broken list is a scene fault: switch what is there rather than fail the press.
    if (cams.size() < static_cast<std::size_t>(kCameras))
        log::errorf("cameraswitch on '{}': cams has {} of its {} entries", gameObject().path(),
                    cams.size(), kCameras);
    for (std::size_t i = 0; i < cams.size() && i < static_cast<std::size_t>(kCameras); ++i) {
        if (cams[i])
            cams[i]->setActive(show);
        else
            log::errorf("cameraswitch on '{}': cams entry {} is not set", gameObject().path(), i);
    }
    flag = show;
}

void CameraSwitch::describe(ClassInfo<CameraSwitch>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"cams"});
    c.field("cams", &CameraSwitch::cams).method("buttonPress", &CameraSwitch::buttonPress);
}

}  // namespace qv
