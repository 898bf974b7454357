// SlowMotionCue — scene type "SlowMotionCue".
// Shows its tag (a HUD panel reading "SLOW MOTION") for as long as the game runs slowed, so a
// player knows the slow jump is the game's doing and not the machine's. A paused game (time
// scale 0) shows no tag.
#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class GameObject;

class SlowMotionCue : public Behaviour {
public:
    Ref<GameObject> tag;

    void start() override;
    void update() override;
    static void describe(ClassInfo<SlowMotionCue>& c);
};

}  // namespace qv
