// CameraSwitch — scene type "cameraswitch".
// The HUD's camera button: each press shows or hides the first six extra camera objects at once.
// The first press of a run shows them; their state before it is whatever the scene gives.
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class CameraSwitch : public Behaviour {
public:
    static constexpr int kCameras = 6;

    std::vector<Ref<GameObject>> cams;  // only the first six are used
    bool flag = false;                  // true while this switch shows them

    void start() override;
    void buttonPress();

    static void describe(ClassInfo<CameraSwitch>& c);
};

}  // namespace qv
