/*
 * Fills the reflection registry by running each folder's registration function in a fixed order. A
 * new folder's function has to be added to this list, after those that register the base types it
 * derives from.
 */
#include "register_all.h"

#include "frontend/register_frontend.h"
#include "game_data/register_game_data.h"
#include "level/course/register_course.h"
#include "level/hud/register_hud.h"
#include "level/path/register_path.h"
#include "level/register_level.h"
#include "level/replay/register_replay.h"
#include "level/zones/register_zones.h"
#include "platform/core/reflection.h"
#include "platform/register_platform.h"
#include "services/register_services.h"

namespace qv {

void registerAllTypes() {
    // Set before the work starts, so even a nested call returns at once and nothing is registered
    // twice.
    static bool done = false;
    if (done) return;
    done = true;
    // One registration function per folder, base types first: derived types copy their fields.
    Registry& r = Registry::get();
    registerPlatformTypes(r);
    registerGameDataTypes(r);
    registerLevelTypes(r);
    registerZoneTypes(r);
    registerHudTypes(r);
    registerPathTypes(r);
    registerCourseTypes(r);
    registerReplayTypes(r);
    registerFrontendTypes(r);
    registerServiceTypes(r);
}

}  // namespace qv
