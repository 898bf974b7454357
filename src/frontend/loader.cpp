// The loader of the "loading" scene (class declared with its level-number slot in game_data).
#include "game_data/level_catalogue.h"
#include "game_data/loadingscript.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace qv {

void loadingscript::start() {
    invoke("sceneload", 1.0);
}

void loadingscript::sceneload() {
    // A number outside 1..20 names no level: the loading screen stays.
    if (const LevelEntry* e = levelEntry(scene)) engine().scenes().load(std::string(e->scene));
}

}  // namespace qv
