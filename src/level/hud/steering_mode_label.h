// SteeringModeLabel — scene type "steeringmodetext".
// HUD label of the steering mode in force, read from the vehicle package's two global flags every
// frame, so it follows whoever wrote them (the steering button, or a previous level run).
#pragma once
#include <string>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class Text;

class SteeringModeLabel : public Behaviour {
public:
    Ref<Text> modetext;

    void update() override;

    static void describe(ClassInfo<SteeringModeLabel>& c);
};

// "Steering: Buttons", "Steering: Wheel" or "Steering: Tilt"; the ring never sets both flags,
// and tilt is named if something else does.
std::string steeringModeLabel(bool steerByTilt, bool steerByWheel);

}  // namespace qv
