#include "game_data/level_loader.h"

#include "game_data/level_catalogue.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"

namespace qv {

int LevelLoader::scene = 0;

void LevelLoader::describe(ClassInfo<LevelLoader>& c) {
    c.method("sceneload", &LevelLoader::sceneload);
}

void LevelLoader::start() {
    invoke("sceneload", 1.0);
}

void LevelLoader::sceneload() {
    // A number outside 1..20 names no level: the loading screen stays.
    if (const LevelEntry* e = levelEntry(scene)) engine().scenes().load(std::string(e->scene));
}

}  // namespace qv
