// RearCameraZone — scene type "backcameracolider".
// Rear-camera zone: hides its picture-in-picture camera object when the level starts and shows it
// for the rest of the run once the player or an opponent drives into the trigger.
#pragma once
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;

class RearCameraZone : public Behaviour {
public:
    Ref<GameObject> comptcam;  // the object the zone reveals

    void start() override;
    void onTriggerEnter(Collider& other) override;

    static void describe(ClassInfo<RearCameraZone>& c);
};

}  // namespace qv
