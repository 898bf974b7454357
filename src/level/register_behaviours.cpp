/*
 * Enters the in-level behaviour classes into the reflection system, each under a string that
 * matches its class name letter for letter. Because the names are literals, renaming a class does
 * not change the name it is registered under. Two classes, carspeed and airscoring, also have
 * static slots, which they register themselves directly after their type.
 */
#include "level/register_behaviours.h"

#include "level/AIWayPoints.h"
#include "level/CarScript.h"
#include "level/Rotator.h"
#include "level/airscoring.h"
#include "level/backcameracolider.h"
#include "level/cameraswitch.h"
#include "level/carspeed.h"
#include "level/fastroration.h"
#include "level/floorup.h"
#include "level/slowmotion.h"
#include "level/steeringmodetext.h"
#include "level/steeringswitch.h"
#include "level/timer.h"
#include "platform/core/reflection.h"

namespace qv {

void registerBehaviourTypes() {
    registerType<slowmotion>("slowmotion");
    registerType<fastroration>("fastroration");
    registerType<carspeed>("carspeed");
    carspeed::registerSlots();
    registerType<backcameracolider>("backcameracolider");
    registerType<floorup>("floorup");
    registerType<Rotator>("Rotator");
    registerType<airscoring>("airscoring");
    airscoring::registerSlots();
    registerType<timer>("timer");
    registerType<cameraswitch>("cameraswitch");
    registerType<steeringswitch>("steeringswitch");
    registerType<steeringmodetext>("steeringmodetext");
    registerType<AIWayPoints>("AIWayPoints");
    registerType<CarScript>("CarScript");
}

}  // namespace qv
