// OpponentPace — scene type "OpponentPace".
// Makes an opponent race the player rather than drive through them: it eases off the pace a
// little while far ahead of the player and finds a little more while far behind (a few
// percent, so a good run still wins), and it steers round a car just ahead in its lane and
// lifts off rather than ramming it. Works on top of the car's AIDriver, after it each step.
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class GameObject;

class OpponentPace : public Behaviour {
public:
    std::vector<Ref<GameObject>> players;  // the drivable cars; the active one is the player
    std::vector<Ref<GameObject>> rivals;   // every car to keep clear of (the others too)
    float slowestShare = 0.95f;            // of its own pace, when far ahead of the player
    float quickestShare = 1.05f;           // when far behind
    float bandMetres = 200.0f;    // gap over which the share goes from 1 to its limit
    float freeGap = 40.0f;        // within this the opponent drives its own pace
    float lookAhead = 16.0f;      // metres ahead it watches for a car in its way
    float carWidth = 2.6f;        // side-by-side clearance it keeps

    float paceShare() const { return share_; }
    void start() override;
    void fixedUpdate() override;
    static void describe(ClassInfo<OpponentPace>& c);

private:
    float share_ = 1.0f;
    float baseCruise_ = 0, baseCorner_ = 0, baseJump_ = 0;
    bool based_ = false;
};

}  // namespace qv
