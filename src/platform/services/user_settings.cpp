/*
 * Loads, checks, saves and applies the player's settings. A store reads its file on construction;
 * the parsed values pass through sanitise() before they replace the defaults, and save() runs the
 * same check before writing. Input that cannot be accessed sets memoryOnly_, which makes later
 * saves return false, while content that fails to parse is renamed so that a fresh file can take
 * its place. applyUserSettings() is a separate step: neither loading nor saving changes the
 * engine.
 */
#include "platform/services/user_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/audio/audio.h"
#include "platform/core/damaged_copy.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/vehicle/key_bindings.h"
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
// sanitise() does not consult this list, so a size such as 1000 x 700 from the file is kept.
const std::vector<std::pair<int, int>>& UserSettings::resolutions() {
    static const std::vector<std::pair<int, int>> r{
        {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}};
    return r;
}

// Also the initialiser of the keys field, so a settings file without "keys" ends up with these
// bindings.
std::map<std::string, std::vector<std::string>> UserSettings::defaultKeys() {
    return KeyBindings::defaults().toMap();
}

void UserSettings::sanitise() {
    keys = KeyBindings::fromMap(keys).toMap();
    masterVolume = std::clamp(masterVolume, 0.0f, 1.0f);
    musicVolume = std::clamp(musicVolume, 0.0f, 1.0f);
    effectsVolume = std::clamp(effectsVolume, 0.0f, 1.0f);
    auto in = [](const std::vector<std::string>& list, std::string& v, const char* fallback) {
        if (std::find(list.begin(), list.end(), v) == list.end()) v = fallback;
    };
    in(qualities(), quality, "high");
    in(steeringModes(), steering, "buttons");
    // One bad side resets both, so that the pair stays a sensible shape: 300 x 900 becomes 1280 x
    // 720, not 1280 x 900.
    if (width < 320 || width > 16384 || height < 240 || height > 16384) {
        width = 1280;
        height = 720;
    }
}

std::string defaultUserSettingsPath() {
    fs::path dir;
    // A variable that is set but empty counts as unset. With neither usable, the empty path
    // returned makes a store skip both load and save.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        dir = fs::path(xdg) / "quorvane";
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = fs::path(home) / ".config/quorvane";
    else
        return {};
    return (dir / "settings.json").string();
}

namespace {

// The process reads the same settings file more than once (the window's size before the
// window opens, then the rest); a file it cannot read is reported the first time only.
bool firstReportFor(const std::string& path) {
    static std::set<std::string> reported;
    return reported.insert(path).second;
}

// A size in pixels: read as a number first, so that 1e12 is refused instead of being turned
// into an int. False when it is not a whole number within lo .. hi.
bool pixelsIn(const Json& j, const char* key, int lo, int hi, int& out) {
    // A missing key is no error: `out` keeps the default it came with.
    if (!j.contains(key)) return true;
    // Throws when the value is not a number, which load() handles as damaged content rather than
    // as a size out of range.
    const double v = j.at(key).get<double>();
    if (!(v >= lo && v <= hi) || v != std::floor(v)) return false;
    out = int(v);
    return true;
}

}  // namespace

UserSettingsStore::UserSettingsStore(std::string path) : path_(std::move(path)) {
    load();
}

void UserSettingsStore::cannotRead(const std::string& why) {
    // Set before the report check, so a second store on the same path is also barred from writing
    // although it logs nothing.
    memoryOnly_ = true;
    if (firstReportFor(path_))
        log::errorf(
            "settings file '{}' cannot be read ({}); running with the default settings, "
            "and changes made in this run are not saved",
            path_, why);
}

void UserSettingsStore::load() {
    if (path_.empty()) return;
    // Never the throwing overloads: a folder we may not enter must not end the game.
    std::error_code ec;
    const fs::file_status st = fs::status(path_, ec);
    // Tested before ec, because a missing file can set ec too and would then count as unreadable.
    if (st.type() == fs::file_type::not_found) return;  // a first run: defaults, saved later
    if (ec) return cannotRead(ec.message());
    // status() follows symbolic links, so a link to a regular file passes; a folder or a pipe
    // stops here, before an open that could block.
    if (st.type() != fs::file_type::regular) return cannotRead("it is not a regular file");
    std::string text;
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return cannotRead(std::error_code(errno, std::generic_category()).message());
        std::ostringstream ss;
        // An empty file leaves `text` empty, which the parser rejects below, so it is moved aside
        // like other damaged content.
        ss << in.rdbuf();
        if (in.bad()) return cannotRead("a read error");
        text = ss.str();
    }
    // The file was read: what is wrong from here on is its content.
    try {
        const Json j = Json::parse(text);
        // Filled separately and assigned last: if "quality" has the wrong type, the volumes
        // already read are dropped too and settings_ stays at its defaults.
        UserSettings s;
        s.masterVolume = float(std::clamp(j.value("masterVolume", 1.0), 0.0, 1.0));
        s.musicVolume = float(std::clamp(j.value("musicVolume", 1.0), 0.0, 1.0));
        s.effectsVolume = float(std::clamp(j.value("effectsVolume", 1.0), 0.0, 1.0));
        s.fullscreen = j.value("fullscreen", s.fullscreen);
        // A bad width skips the height check, and a good width may already be stored when the
        // height fails: 1920 x 100 has set 1920 by then, hence the reset of both.
        if (!pixelsIn(j, "width", 320, 16384, s.width) ||
            !pixelsIn(j, "height", 240, 16384, s.height)) {
            log::errorf("settings file '{}': the size {} x {} is out of range; using {}x{}", path_,
                        j.value("width", Json(s.width)).dump(),
                        j.value("height", Json(s.height)).dump(), UserSettings{}.width,
                        UserSettings{}.height);
            s.width = UserSettings{}.width;
            s.height = UserSettings{}.height;
        }
        s.vsync = j.value("vsync", s.vsync);
        s.quality = j.value("quality", s.quality);
        s.steering = j.value("steering", s.steering);
        s.ghost = j.value("ghost", s.ghost);
        if (j.contains("keys"))
            s.keys = j.at("keys").get<std::map<std::string, std::vector<std::string>>>();
        s.sanitise();
        settings_ = s;
    } catch (const std::exception& e) {
        const std::string aside = freeDamagedName(path_);
        fs::rename(path_, aside, ec);
        memoryOnly_ = bool(ec);  // a file that could not be moved is not written over either
        if (ec)
            log::errorf(
                "settings file '{}' could not be read ({}) nor moved aside ({}); started from "
                "the defaults",
                path_, e.what(), ec.message());
        else
            log::errorf(
                "settings file '{}' could not be read ({}); moved it to '{}' and started "
                "from the defaults",
                path_, e.what(), aside);
    }
}

bool UserSettingsStore::save() {
    // With no file to keep, having nothing to write counts as success.
    if (path_.empty()) return true;
    if (memoryOnly_) return false;  // said so once at start; the unread file stays as it was
    // Corrects the live settings as well, so memory and file agree afterwards.
    settings_.sanitise();
    const UserSettings& s = settings_;
    const Json j{{"masterVolume", s.masterVolume},
                 {"musicVolume", s.musicVolume},
                 {"effectsVolume", s.effectsVolume},
                 {"fullscreen", s.fullscreen},
                 {"width", s.width},
                 {"height", s.height},
                 {"vsync", s.vsync},
                 {"quality", s.quality},
                 {"steering", s.steering},
                 {"ghost", s.ghost},
                 {"keys", s.keys}};
    std::error_code ec;
    // An error here is not checked on its own; without the folder, opening the temporary fails
    // below and is reported there.
    fs::create_directories(fs::path(path_).parent_path(), ec);
    // Beside the target, so the rename stays within one folder. Only that rename touches path_, so
    // an earlier failure leaves the previous settings in place.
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
    engine.audio().setChannelVolumes(s.musicVolume, s.effectsVolume);
    // Both flags are assigned on every call, so switching from "wheel" to "buttons" clears them
    // both.
    VehicleSettings::steerByWheel = s.steering == "wheel";
    VehicleSettings::steerByTilt = s.steering == "tilt";
    activeKeyBindings() = KeyBindings::fromMap(s.keys);
}

}  // namespace qv
