// Course data as a level scene's course builder reads it, built and then played for a few
// frames. The first byte chooses what the rest is: 't' a prop theme that a small fixed course
// is built under, anything else a course description (built under its own theme).
#include <cstddef>
#include <cstdint>

#include "fuzz_workspace.h"
#include "level/course/course_theme.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace {

constexpr int kFrames = 3;

// The objects a level scene hands its builder: the player's car, an opponent, the finish.
constexpr const char* kScene = R"({"objects": [
  {"id": "course", "name": "Course", "components": [{"type": "CourseBuilder", "fields": {
    "course": "fuzz", "theme": "%THEME%", "playerCars": ["@car"], "opponents": ["@opponent"],
    "finish": "@finish"}}]},
  {"id": "car", "name": "Car"},
  {"id": "opponent", "name": "Opponent"},
  {"id": "finish", "name": "Finish"}
]})";

// A short course with one of each piece, for theme inputs.
constexpr const char* kSmallCourse = R"({"theme": "grass", "seed": 7, "width": 12,
  "points": [[0, 0, 0], [0, 120, 0], [60, 220, 2], [160, 260, 2], [260, 240, 0]],
  "kickers": [{"s": 60, "size": "small"}, {"s": 200, "size": "medium", "gap": 10}],
  "raises": [{"from": 300, "to": 330, "height": 4, "pillars": true}],
  "banks": [{"from": 150, "to": 190, "angle": 12}],
  "terrain": {"resolution": 33, "size": 400}, "props": {"count": 60}})";

std::string scene(const std::string& theme) {
    std::string s = kScene;
    s.replace(s.find("%THEME%"), 7, theme);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto& ws = qv::fuzz::Workspace::get();
    if (data[0] == 't') {
        ws.write("themes/fuzz.json", qv::fuzz::body(data, size));
        ws.write("courses/fuzz.json", kSmallCourse);
        ws.write("scenes/fuzz.json", scene("fuzz"));
        qv::Assets::forget<qv::CourseTheme>("fuzz");
    } else {
        ws.write("courses/fuzz.json", qv::fuzz::body(data, size));
        ws.write("scenes/fuzz.json", scene(""));
    }
    {
        auto engine = qv::fuzz::makeEngine();
        if (engine->scenes().loadNow("fuzz")) engine->runFrames(kFrames);
    }
    ws.clearData();
    return 0;
}
