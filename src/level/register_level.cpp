/*
 * Enters the level's component types into the given registry and adds two static slots, one for
 * GameManager::stopscore and one for the vehicles' player tag.
 */
#include "level/register_level.h"

#include "game_data/saved_data.h"
#include "level/car_recovery.h"
#include "level/chase_camera.h"
#include "level/game_manager.h"
#include "level/overhead_camera.h"
#include "level/race_results.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

void registerLevelTypes(Registry& r) {
    StaticSlots::add(GameManager::stopscore, 0);
    // The engine's vehicles know the player's car by the tag the game gives it.
    VehicleSettings::playerTag = tags::kPlayer;
    // The value handed to the slot repeats the tag assigned just above, so the two have to change
    // together.
    StaticSlots::add(VehicleSettings::playerTag, std::string(tags::kPlayer));
    registerType<GameManager>(r, "GameManager");
    registerType<ChaseCamera>(r, "ChaseCamera");
    registerType<CarRecovery>(r, "CarRecovery");
    registerType<OverheadCamera>(r, "OverheadCamera");
    registerType<RaceResults>(r, "RaceResults");
}

}  // namespace qv
