// CarTurntable — scene type "carrorate_garage": the garage's car display.
// Turns it by 0.1 degrees about its own vertical axis every frame, whatever the frame time or
// time scale.
#pragma once
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class CarTurntable : public Behaviour {
public:
    void update() override;
    static void describe(ClassInfo<CarTurntable>& c);
};

}  // namespace qv
