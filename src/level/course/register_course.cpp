/*
 * Sets the loader for CourseTheme assets and registers the course component types by name.
 * TextureScroller goes in as "Rotator"; the other names match their classes, so look it up under
 * that string.
 */
#include "level/course/register_course.h"

#include "level/course/car_body.h"
#include "level/course/course_builder.h"
#include "level/course/course_progress.h"
#include "level/course/opponent_pace.h"
#include "level/course/course_theme.h"
#include "level/course/texture_scroller.h"
#include "platform/core/assets.h"
#include "platform/core/reflection.h"

namespace qv {

void registerCourseTypes(Registry& r) {
    Assets::setLoader<CourseTheme>(loadCourseThemeAsset);
    registerType<CourseBuilder>(r, "CourseBuilder");
    registerType<CarBody>(r, "CarBody");
    registerType<CourseProgress>(r, "CourseProgress");
    registerType<OpponentPace>(r, "OpponentPace");
    registerType<TextureScroller>(r, "Rotator");
}

}  // namespace qv
