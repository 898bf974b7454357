// SlowMotionZone — scene type "slowmotion".
// Slow-motion zone: the player entering the trigger slows the whole game to 0.4 for 2 seconds of
// game time. Each entry runs its own 2-second routine and nothing restores an earlier scale, so a
// second entry inside the first's 2 seconds does not extend it.
#pragma once
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class SlowMotionZone : public Behaviour {
public:
    static constexpr double kTimeScale = 0.4;
    static constexpr double kSeconds = 2.0;  // game time

    void onTriggerEnter(Collider& other) override;
    Routine stopslowmotion();

    static void describe(ClassInfo<SlowMotionZone>& c);
};

}  // namespace qv
