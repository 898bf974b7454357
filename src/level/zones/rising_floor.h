// RisingFloor — scene type "floorup".
// Rising floor: shows `floor` as the level starts and `flooorup` 3 seconds of game time later
// (a pause delays it). How the two objects move once shown is scene data.
#pragma once
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class RisingFloor : public Behaviour {
public:
    static constexpr double kSecondStepSeconds = 3.0;  // game time

    Ref<GameObject> floor;     // shown at once
    Ref<GameObject> flooorup;  // shown 3 s later

    void start() override;
    Routine floorinaction();

    static void describe(ClassInfo<RisingFloor>& c);
};

}  // namespace qv
