#include "register_all.h"

#include "level/course/course_builder.h"
#include "platform/register_platform.h"

namespace qv {

void registerAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // Base types first: derived types copy their fields.
    registerPlatformTypes();
    registerCourseTypes();
}

}  // namespace qv
