// StuntCounter — scene type "airscoring".
// Stunt counter: climbs by 8 points per rendered frame while this object is airborne. The
// airborne flag follows the object's trigger contacts: any stay report means grounded, any exit
// report airborne. The counter is shared by every instance and starts at 0 with each level run.
// It holds while the level is paused, failed or complete (GameManager::stopscore is 1): the
// frames still render then, but no physics step could ever clear the flag.
#pragma once
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class Text;

class StuntCounter : public Behaviour {
public:
    static int scoreadd;  // the stunt counter, in points
    static constexpr int kPointsPerFrame = 8;

    bool jahazmode = false;  // airborne
    Ref<Text> scoretext;

    void start() override;
    void update() override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    static void describe(ClassInfo<StuntCounter>& c);
    static void registerSlots();
};

}  // namespace qv
