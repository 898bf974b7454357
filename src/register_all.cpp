#include "register_all.h"

#include "frontend/register_frontend.h"
#include "game_data/register_game_data.h"
#include "level/register_behaviours.h"
#include "level/register_level.h"
#include "level/course/course_builder.h"
#include "platform/register_platform.h"
#include "services/register_services.h"

namespace qv {

void registerAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // Base types first: derived types copy their fields.
    registerPlatformTypes();
    registerGameDataTypes();
    registerLevelTypes();
    registerBehaviourTypes();
    registerCourseTypes();
    registerFrontendTypes();
    registerServiceTypes();
}

}  // namespace qv
