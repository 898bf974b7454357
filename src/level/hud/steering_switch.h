// SteeringSwitch — scene type "steeringswitch".
// The HUD's steering button: each press moves one step round the ring default controls ->
// on-screen wheel -> tilt -> default, written to the vehicle package's two global flags. A new
// run starts at the default position whatever mode the flags were left in, so the first press
// always selects the default controls.
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class SteeringSwitch : public Behaviour {
public:
    int carContrlSwitch = 0;              // position in the ring: 0, 1 or 2
    std::vector<Ref<GameObject>> player;  // the level's cars; only the count matters

    void start() override;
    void onButtonPress();

    static void describe(ClassInfo<SteeringSwitch>& c);
};

}  // namespace qv
