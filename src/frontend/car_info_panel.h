// CarInfoPanel — scene type "carinfo".
// One of the garage's information panels: fills its texts from the car catalogue, so the panel
// always describes the car that is driven.
#pragma once
#include "platform/core/component.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;

class CarInfoPanel : public Behaviour {
public:
    int vehicle = 1;  // 1..6
    Ref<Text> title, blurb, stats;

    void start() override;
    static void describe(ClassInfo<CarInfoPanel>& c);
};

}  // namespace qv
