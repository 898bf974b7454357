#include "platform/services/user_settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::vector<std::string>& UserSettings::qualities() {
    static const std::vector<std::string> q{"low", "medium", "high"};
    return q;
}
const std::vector<std::string>& UserSettings::steeringModes() {
    static const std::vector<std::string> s{"buttons", "wheel", "tilt"};
    return s;
}
const std::vector<std::pair<int, int>>& UserSettings::resolutions() {
    static const std::vector<std::pair<int, int>> r{
        {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}};
    return r;
}

void UserSettings::sanitise() {
    masterVolume = std::clamp(masterVolume, 0.0f, 1.0f);
    auto in = [](const std::vector<std::string>& list, std::string& v, const char* fallback) {
        if (std::find(list.begin(), list.end(), v) == list.end()) v = fallback;
    };
    in(qualities(), quality, "high");
    in(steeringModes(), steering, "buttons");
    if (width < 320 || width > 16384 || height < 240 || height > 16384) {
        width = 1280;
        height = 720;
    }
}

std::string defaultUserSettingsPath() {
    fs::path dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        dir = fs::path(xdg) / "quorvane";
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = fs::path(home) / ".config/quorvane";
    else
        return {};
    return (dir / "settings.json").string();
}

UserSettingsStore::UserSettingsStore(std::string path) : path_(std::move(path)) {
    load();
}

void UserSettingsStore::load() {
    if (path_.empty() || !fs::exists(path_)) return;
    try {
        std::ifstream in(path_);
        const Json j = Json::parse(in);
        UserSettings s;
        s.masterVolume = j.value("masterVolume", s.masterVolume);
        s.fullscreen = j.value("fullscreen", s.fullscreen);
        s.width = j.value("width", s.width);
        s.height = j.value("height", s.height);
        s.vsync = j.value("vsync", s.vsync);
        s.quality = j.value("quality", s.quality);
        s.steering = j.value("steering", s.steering);
        s.sanitise();
        settings_ = s;
    } catch (const std::exception& e) {
        const std::string aside = path_ + ".damaged";
        std::error_code ec;
        fs::rename(path_, aside, ec);
        log::errorf(
            "settings file '{}' could not be read ({}); moved it to '{}' and started "
            "from the defaults",
            path_, e.what(), aside);
    }
}

bool UserSettingsStore::save() {
    if (path_.empty()) return true;
    settings_.sanitise();
    const UserSettings& s = settings_;
    const Json j{{"masterVolume", s.masterVolume},
                 {"fullscreen", s.fullscreen},
                 {"width", s.width},
                 {"height", s.height},
                 {"vsync", s.vsync},
                 {"quality", s.quality},
                 {"steering", s.steering}};
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    const std::string tmp = path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << j.dump(2) << "\n";
        if (!out) {
            log::errorf("cannot write the settings file '{}'", tmp);
            return false;
        }
    }
    fs::rename(tmp, path_, ec);
    if (ec) {
        log::errorf("cannot replace the settings file '{}': {}", path_, ec.message());
        return false;
    }
    return true;
}

void applyUserSettings(Engine& engine, const UserSettings& s) {
    engine.audio().setMasterVolume(s.masterVolume);
    VehicleSettings::steerByWheel = s.steering == "wheel";
    VehicleSettings::steerByTilt = s.steering == "tilt";
}

}  // namespace qv
