#include "platform/window/window_settings.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace qv {

namespace {
std::string pathIn(const std::string& dataDir) {
    return dataDir + "/window.json";
}

// A size in pixels brought into lo .. hi. It is read as a number first: a width of 1e12 must
// be clamped, not converted to an int. Logged when the file's value was not usable as it is.
int pixels(const nlohmann::json& j, const char* key, int fallback, int lo, int hi,
           const std::string& file) {
    if (!j.contains(key)) return fallback;
    const double v = j.at(key).get<double>();
    const int kept = int(std::clamp(std::round(v), double(lo), double(hi)));
    if (v != kept)
        log::errorf("window settings '{}': {} {} is outside {} .. {}; using {}", file, key,
                    j.at(key).dump(), lo, hi, kept);
    return kept;
}
}  // namespace

WindowSettings loadWindowSettings(const std::string& dataDir) {
    WindowSettings s;
    std::ifstream in(pathIn(dataDir));
    if (!in) return s;
    try {
        const auto j = nlohmann::json::parse(in);
        s.width = pixels(j, "width", s.width, 320, 16384, pathIn(dataDir));
        s.height = pixels(j, "height", s.height, 200, 16384, pathIn(dataDir));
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
