/*
 * Fills one level button from two sources keyed by the same level number: the course data and the
 * player's saved record. All the work happens once in start(), so a record changed later does not
 * appear until another start. A level without course data still gets its time text, but no name or
 * picture.
 */
#include "frontend/level_tile.h"

#include "game_data/course_info.h"
#include "game_data/level_records.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/ui/ui_helpers.h"

namespace qv {

void LevelTile::describe(ClassInfo<LevelTile>& c) {
    c.field("level", &LevelTile::level)
        .field("picture", &LevelTile::picture)
        .field("courseName", &LevelTile::courseName)
        .field("bestTime", &LevelTile::bestTime)
        .field("medal", &LevelTile::medal);
}

namespace {
// Works on its own copy and changes only the bytes a to z, so accented letters and other
// multi-byte text pass through unaltered.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}
}  // namespace

void LevelTile::start() {
    const CourseInfo* course = courseInfo(level);
    if (Image* p = picture.get()) {
        p->texture = course ? course->overview : std::string();
        // The null test comes first, so overview is read only when there is a course. A course
        // with no overview hides the picture as well.
        p->gameObject().setActive(course && !course->overview.empty());
    }
    ui::setText(courseName, course ? upper(course->name) : std::string());
    const LevelRecord record = readLevelRecord(engine().store(), level);
    ui::setText(bestTime, record.finished() ? formatRaceTime(record.bestTimeMs)
                                            : std::string("NOT FINISHED"));
    // Without a course there are no medal limits to pass on.
    const Medal m = medalFor(record.bestTimeMs, course ? course->medals : std::nullopt);
    if (Image* disc = medal.get()) {
        disc->color = medalColour(m);
        disc->gameObject().setActive(m != Medal::None);
    }
}

}  // namespace qv
