// LevelClock — scene type "timer".
// The level clock on the HUD: game time since the component started, as "m:s.ss". It stands
// still while the time scale is 0 and runs at 0.4 of real speed in slow motion.
#pragma once
#include <string>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class Text;

// Minutes by truncation, then the remainder of 60 with two decimals, neither padded; the
// separator is always ".". Just below a whole minute the seconds round up to "60.00".
std::string formatLevelClock(float elapsedSeconds);

class LevelClock : public Behaviour {
public:
    Ref<Text> timertext;
    float starttimer1 = 0.0f;  // game time when the component started

    void start() override;
    void update() override;

    static void describe(ClassInfo<LevelClock>& c);
};

}  // namespace qv
