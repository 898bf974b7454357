/*
 * Adds the scene number with 0 and the analytics instance with an empty reference as static slots,
 * and binds LevelLoader to "loadingscript".
 */
#include "game_data/register_game_data.h"

#include "game_data/game_analytics.h"
#include "game_data/level_loader.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"

namespace qv {

void registerGameDataTypes(Registry& r) {
    StaticSlots::add(LevelLoader::scene, 0);
    StaticSlots::add(GameAnalytics::instance, Ref<GameAnalytics>());
    registerType<LevelLoader>(r, "loadingscript");
    registerType<GameAnalytics>(r, "GameAnalytics");
}

}  // namespace qv
