#include "level/register_behaviours.h"

#include "level/AIWayPoints.h"
#include "level/CarScript.h"
#include "platform/core/reflection.h"

namespace qv {

void registerBehaviourTypes() {
    registerType<AIWayPoints>("AIWayPoints");
    registerType<CarScript>("CarScript");
}

}  // namespace qv
