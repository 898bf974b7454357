#pragma once
// Rear-camera zone: hides its picture-in-picture camera object when the level starts and shows it
// for the rest of the run once the player or an opponent drives into the trigger.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class backcameracolider : public Behaviour {
public:
    Ref<GameObject> comptcam;  // the object the zone reveals

    void start() override;
    void onTriggerEnter(Collider& other) override;

    static void describe(ClassInfo<backcameracolider>& c);
};

}  // namespace qv
