/*
 * Defines the static scene number and exposes sceneload to reflection by name.
 */
#include "game_data/loadingscript.h"

#include "platform/core/reflection.h"

namespace qv {

int loadingscript::scene = 0;

void loadingscript::describe(ClassInfo<loadingscript>& c) {
    c.method("sceneload", &loadingscript::sceneload);
}

}  // namespace qv
