#include "level/register_behaviours.h"

#include "level/AIWayPoints.h"
#include "level/CarScript.h"
#include "level/Rotator.h"
#include "level/cameraswitch.h"
#include "level/timer.h"
#include "platform/core/reflection.h"

namespace qv {

void registerBehaviourTypes() {
    registerType<Rotator>("Rotator");
    registerType<timer>("timer");
    registerType<cameraswitch>("cameraswitch");
    registerType<AIWayPoints>("AIWayPoints");
    registerType<CarScript>("CarScript");
}

}  // namespace qv
