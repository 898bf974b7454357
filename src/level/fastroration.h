#pragma once
// Boost zone: the player entering the trigger turns the shared boost flag on for 0.5 s of game
// time (the cars' carspeed components do the pushing), and 1 s after the entry the zone forces the
// time scale back to 1 (ending any slow motion) and removes its own object, so it acts once.
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class fastroration : public Behaviour {
public:
    static constexpr double kPushSeconds = 0.5;  // game time
    static constexpr double kLifeSeconds = 1.0;  // game time after the entry

    void onTriggerEnter(Collider& other) override;
    Routine fastmotion();

    static void describe(ClassInfo<fastroration>& c);

private:
    void offf();
    int pendingOffs_ = 0;  // scheduled offf calls that have not run yet
};

}  // namespace qv
