/*
 * Loads what the game shows of a level's course and turns finish times into medals. courseInfo()
 * answers from a cache and calls readCourse() on a miss, which finds the scene in the level
 * catalogue, reads the matching course file and hashes it together with the scene file. The medal
 * functions touch no shared state and need no lock.
 */
#include "game_data/course_info.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game_data/level_catalogue.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"

namespace qv {

namespace {

std::mutex gMutex;
// An empty entry marks a level that could not be read, so the failure is logged once and not
// retried until forgetCourseInfo(). Map nodes do not move on insertion, so pointers to earlier
// entries stay good.
std::map<int, std::optional<CourseInfo>> gCache;

bool readFile(const std::string& path, std::string& out) {
    // Binary mode keeps line endings as stored, so the hash sees the file's real bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Takes the running hash as h, so chained calls hash several texts as if they were joined.
std::uint64_t fnv1a(std::uint64_t h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Converts seconds to milliseconds, 42.5 to 42500. A missing or non-numeric time gives 0, which
// the gold check in readCourse() rejects.
std::int32_t toMs(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return 0;
    return static_cast<std::int32_t>(std::lround(it->get<double>() * 1000.0));
}

std::optional<CourseInfo> readCourse(int level) {
    const LevelEntry* entry = levelEntry(level);
    if (!entry) return std::nullopt;
    // Scene "sceneN" is built from course "courseN" (tools/make_courses.py writes both).
    const std::string scene(entry->scene);
    CourseInfo info;
    // Swaps the prefix and keeps the number: level 9 plays "scene6", so its file is "course6".
    info.file = "course" + scene.substr(std::string("scene").size());
    const std::string root = Assets::root();
    std::string text, sceneText;
    if (!readFile(root + "/courses/" + info.file + ".json", text)) {
        log::errorf("level {}: cannot read the course file '{}'", level, info.file);
        return std::nullopt;
    }
    // A scene file that cannot be read only affects the hash: sceneText stays empty and the course
    // is still used.
    readFile(root + "/scenes/" + scene + ".json", sceneText);
    info.dataHash = fnv1a(fnv1a(14695981039346656037ull, text), sceneText);
    nlohmann::json d;
    try {
        // The last two arguments turn exceptions on and let the file contain comments.
        d = nlohmann::json::parse(text, nullptr, true, true);
    } catch (const std::exception& e) {
        log::errorf("level {}: course file '{}' is not JSON: {}", level, info.file, e.what());
        return std::nullopt;
    }
    info.name = d.value("name", info.file);
    info.seed = d.value("seed", 1u);
    std::error_code ec;
    // With the error code, a failed check counts as no picture instead of throwing.
    if (std::filesystem::exists(root + "/courses/" + info.file + "_overview.png", ec))
        info.overview = "courses/" + info.file + "_overview.png";
    // The medal times of this level (a course plays several levels under other themes).
    if (const auto list = d.find("medals"); list != d.end() && list->is_array())
        for (const auto& m : *list) {
            // A row without a level number reads as 0, which matches no level.
            if (!m.is_object() || m.value("level", 0) != level) continue;
            MedalTimes t{toMs(m, "gold"), toMs(m, "silver"), toMs(m, "bronze")};
            // Equal times are allowed. A rejected row leaves medals as it was, and if several
            // valid rows name this level the last one wins.
            if (t.goldMs > 0 && t.silverMs >= t.goldMs && t.bronzeMs >= t.silverMs)
                info.medals = t;
            else
                log::errorf("course '{}': the medal times of level {} must rise from gold to "
                            "bronze",
                            info.file, level);
        }
    return info;
}

}  // namespace

Medal medalFor(std::int32_t timeMs, const std::optional<MedalTimes>& t) {
    if (timeMs <= 0 || !t) return Medal::None;
    // Limits are inclusive and tested from the tightest: with gold at 30000 ms, 30000 is gold and
    // 30001 is at best silver.
    if (timeMs <= t->goldMs) return Medal::Gold;
    if (timeMs <= t->silverMs) return Medal::Silver;
    if (timeMs <= t->bronzeMs) return Medal::Bronze;
    return Medal::None;
}

const char* medalName(Medal m) {
    switch (m) {
        case Medal::Gold:
            return "GOLD";
        case Medal::Silver:
            return "SILVER";
        case Medal::Bronze:
            return "BRONZE";
        case Medal::None:
            break;
    }
    return "";
}

glm::vec4 medalColour(Medal m) {
    switch (m) {
        case Medal::Gold:
            return {1.0f, 0.82f, 0.2f, 1};
        case Medal::Silver:
            return {0.82f, 0.86f, 0.92f, 1};
        case Medal::Bronze:
            return {0.86f, 0.55f, 0.3f, 1};
        case Medal::None:
            break;
    }
    return {0.7f, 0.7f, 0.7f, 1};
}

const CourseInfo* courseInfo(int level) {
    // Held through the file reading as well, so two threads cannot read the same level twice.
    std::lock_guard lock(gMutex);
    auto it = gCache.find(level);
    if (it == gCache.end()) it = gCache.emplace(level, readCourse(level)).first;
    return it->second ? &*it->second : nullptr;
}

void forgetCourseInfo() {
    std::lock_guard lock(gMutex);
    // Invalidates the pointers courseInfo() has handed out; callers must ask again.
    gCache.clear();
}

}  // namespace qv
