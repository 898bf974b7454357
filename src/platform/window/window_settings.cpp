#include "platform/window/window_settings.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace qv {

namespace {
std::string pathIn(const std::string& dataDir) {
    return dataDir + "/window.json";
}
}  // namespace

WindowSettings loadWindowSettings(const std::string& dataDir) {
    WindowSettings s;
    std::ifstream in(pathIn(dataDir));
    if (!in) return s;
    try {
        const auto j = nlohmann::json::parse(in);
        s.width = std::clamp(j.value("width", s.width), 320, 16384);
        s.height = std::clamp(j.value("height", s.height), 200, 16384);
        s.fullscreen = j.value("fullscreen", s.fullscreen);
        s.vsync = j.value("vsync", s.vsync);
    } catch (const std::exception& e) {
        log::errorf("window settings '{}' are unreadable ({}); using defaults", pathIn(dataDir),
                    e.what());
        return WindowSettings{};
    }
    return s;
}

bool saveWindowSettings(const std::string& dataDir, const WindowSettings& s) {
    std::ofstream out(pathIn(dataDir));
    if (!out) return false;
    out << nlohmann::json{{"width", s.width},
                          {"height", s.height},
                          {"fullscreen", s.fullscreen},
                          {"vsync", s.vsync}}
               .dump(2)
        << "\n";
    return bool(out);
}

}  // namespace qv
