#include "level/register_level.h"

#include "level/chase_camera.h"
#include "level/game_manager.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"

namespace qv {

void registerLevelTypes() {
    StaticSlots::add(GameManager::stopscore, 0);
    registerType<GameManager>("GameManager");
    registerType<ChaseCamera>("ChaseCamera");
}

}  // namespace qv
