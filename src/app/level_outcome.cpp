/*
 * Reads the level's result from its panels, completepanel first, so with both showing the level
 * counts as Complete.
 */
#include "app/level_outcome.h"

#include "platform/core/engine.h"

namespace qv {

namespace {
// A panel that is missing or inactive in the hierarchy counts as not shown.
bool shows(Engine& e, const char* path) {
    GameObject* o = e.find(path, true);
    return o && o->activeInHierarchy();
}
}  // namespace

LevelOutcome levelOutcome(Engine& engine) {
    if (shows(engine, "panels/completepanel")) return LevelOutcome::Complete;
    if (shows(engine, "panels/failpanel")) return LevelOutcome::Failed;
    return LevelOutcome::Undecided;
}

}  // namespace qv
