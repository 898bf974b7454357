#pragma once
// What the front end and the results show of a level's course, read from the course file
// (assets/courses/courseN.json for the level's scene "sceneN"): its name, its overview picture
// and its medal times. Medal times are set from a clean autodriven run of the course: gold a
// touch under it, silver and bronze further out, so a clean run earns silver at least.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>

namespace qv {

enum class Medal { None, Bronze, Silver, Gold };

struct MedalTimes {
    std::int32_t goldMs = 0, silverMs = 0, bronzeMs = 0;
};

// The best medal a finish in `timeMs` earns; None for no finish (0) or slower than bronze.
Medal medalFor(std::int32_t timeMs, const std::optional<MedalTimes>& times);
// "GOLD", "SILVER", "BRONZE", "" for none.
const char* medalName(Medal m);
// The medal's colour on the panels and tiles (a grey for none).
glm::vec4 medalColour(Medal m);

struct CourseInfo {
    std::string file;      // "course3"
    std::string name;      // "Downtown Dash"
    std::string overview;  // texture name of its overview picture, "" when it has none
    std::optional<MedalTimes> medals;
    std::uint32_t seed = 0;
    // FNV-1a of the course file and the level scene file: a replay is only valid on the data
    // it was driven on.
    std::uint64_t dataHash = 0;
};

// The course a level plays on; null for a level number outside 1..20 or an unreadable file.
// Read once per level and kept.
const CourseInfo* courseInfo(int level);
// Forgets what was read (tests that swap the assets folder).
void forgetCourseInfo();

}  // namespace qv
