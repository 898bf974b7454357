#include "game_data/register_game_data.h"

#include "game_data/game_analytics.h"
#include "game_data/loadingscript.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"

namespace qv {

void registerGameDataTypes() {
    StaticSlots::add(loadingscript::scene, 0);
    StaticSlots::add(GameAnalytics::instance, Ref<GameAnalytics>());
    registerType<loadingscript>("loadingscript");
    registerType<GameAnalytics>("GameAnalytics");
}

}  // namespace qv
