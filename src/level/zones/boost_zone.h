// BoostZone — scene type "fastroration".
// The player entering the trigger turns the shared boost flag on for 0.5 s of game time (the cars'
// BoostReceiver components do the pushing), and 1 s after the entry the zone forces the time
// scale back to 1 (ending any slow motion) and removes its own object, so it acts once.
#pragma once
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class BoostZone : public Behaviour {
public:
    static constexpr double kPushSeconds = 0.5;  // game time
    static constexpr double kLifeSeconds = 1.0;  // game time after the entry

    void onTriggerEnter(Collider& other) override;
    Routine fastmotion();

    static void describe(ClassInfo<BoostZone>& c);

private:
    void offf();
    int pendingOffs_ = 0;  // scheduled offf calls that have not run yet
};

}  // namespace qv
