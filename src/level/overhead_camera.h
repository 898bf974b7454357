// OverheadCamera — scene type "OverheadCamera".
// The overhead view, high above and a little behind the driven car, looking down at it, so the
// car stays in the middle of the picture wherever the course takes it. It turns with the car
// slowly (a view from above that spun with every steer would make the road swim) and, like the
// chase camera, stands still while the time scale is 0.
#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class GameObject;

class OverheadCamera : public Behaviour {
public:
    Ref<GameObject> target;  // the followed car; the active "Player" car when unset
    float height = 38.0f;    // metres above the car
    float behind = 22.0f;    // metres back along the view's heading
    float turnRate = 0.8f;   // heading damping, per second

    void lateUpdate() override;
    static void describe(ClassInfo<OverheadCamera>& c);

private:
    float heading_ = 0;
    bool placed_ = false;
};

}  // namespace qv
