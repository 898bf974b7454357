#pragma once
// The player's own settings: master volume, display mode, graphics quality and the steering
// the game starts with. They live in a small JSON file in the user's configuration folder
// ($XDG_CONFIG_HOME/quorvane/settings.json, else ~/.config/quorvane/settings.json). A missing
// file gives the defaults. A file that was read but is not valid settings is moved aside to
// settings.json.damaged-YYYYMMDD-HHMMSS (never deleted, never over an earlier copy). A file or
// folder that cannot be read at all is left alone: the run keeps the defaults in memory and
// writes nothing, so the player's file is not replaced by defaults.
#include <map>
#include <string>
#include <vector>

namespace qv {

class Engine;

struct UserSettings {
    float masterVolume = 1.0f;   // 0..1
    float musicVolume = 1.0f;    // 0..1, times the master volume
    float effectsVolume = 1.0f;  // 0..1, times the master volume
    bool fullscreen = false;
    int width = 1280, height = 720;
    bool vsync = true;
    std::string quality = "high";      // low | medium | high
    std::string steering = "buttons";  // buttons | wheel | tilt
    bool ghost = true;                 // the best run's ghost races along in a level
    // Driving and pause keys by action (see platform/vehicle/key_bindings.h).
    std::map<std::string, std::vector<std::string>> keys = defaultKeys();

    static std::map<std::string, std::vector<std::string>> defaultKeys();

    static const std::vector<std::string>& qualities();
    static const std::vector<std::string>& steeringModes();
    static const std::vector<std::pair<int, int>>& resolutions();
    // Brings every value into its range or list.
    void sanitise();
};

class UserSettingsStore {
public:
    // An empty path keeps the settings in memory only (tests, --data-dir runs may pass one).
    explicit UserSettingsStore(std::string path = {});
    const std::string& path() const { return path_; }
    UserSettings& settings() { return settings_; }
    const UserSettings& settings() const { return settings_; }
    // Writes the file through a temporary and a rename; false (and a log line) on failure.
    // False without writing when the file could not be read at start (see above).
    bool save();
    bool keptInMemoryOnly() const { return memoryOnly_; }

private:
    void load();
    void cannotRead(const std::string& why);
    std::string path_;
    UserSettings settings_;
    bool memoryOnly_ = false;
};

// $XDG_CONFIG_HOME/quorvane/settings.json, else ~/.config/quorvane/settings.json.
std::string defaultUserSettingsPath();

// Puts the settings into effect where the engine can: the volumes and the steering flags.
// Display mode and quality are read by the window and renderer when they start; the settings
// panel also hands the display mode to the window's DisplayControl at once, where there is one.
void applyUserSettings(Engine& engine, const UserSettings& s);

}  // namespace qv
