#pragma once
// A loading counter that climbs from 0 to 99 by the time scale / 20 per frame. It measures no
// real progress; it only gives the loading screen something that moves.
#include "platform/core/component.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;

class LoadingPercentage : public Behaviour {
public:
    float timeOfEach = 0;
    Ref<Text> levelTime;

    void start() override;
    void update() override;

    static void describe(ClassInfo<LoadingPercentage>& c);
};

}  // namespace qv
