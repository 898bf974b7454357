#pragma once
// The keys that drive the player's car, pause a race and put the car back on the road, as the player chose them. Each action
// has up to two keys; a key may sit on two actions (the controls screen shows that as a
// conflict, and both actions then follow it). Held in one process-wide set that the player's
// settings fill (a static slot: a new Engine starts from the defaults).
#include <array>
#include <map>
#include <string>
#include <vector>

namespace qv {

class Input;

enum class DriveAction { Throttle, Brake, SteerLeft, SteerRight, Handbrake, Pause, Reset };
inline constexpr int kDriveActionCount = 7;

struct DriveActionInfo {
    DriveAction action;
    const char* name;   // in the settings file: "throttle", "brake", ...
    const char* label;  // on the controls screen
};
const std::array<DriveActionInfo, kDriveActionCount>& driveActions();

class KeyBindings {
public:
    static constexpr std::size_t kKeysPerAction = 2;

    static KeyBindings defaults();
    const std::vector<std::string>& keys(DriveAction a) const { return keys_[index(a)]; }
    // Also true for the pad's own handbrake (A), pause (Start) and reset (Y) buttons.
    bool held(const Input& in, DriveAction a) const;
    bool pressed(const Input& in, DriveAction a) const;
    // Makes `key` the action's first key; its old first key becomes the second, unless that is
    // `key` itself. The other actions keep theirs: a shared key is a conflict, shown, not undone.
    void bind(DriveAction a, const std::string& key);
    // The other actions that share a key with `a`.
    std::vector<DriveAction> conflicts(DriveAction a) const;

    // As the settings file keeps them: action name to its keys. Unknown actions are ignored and
    // an action that is missing or empty keeps its default keys.
    std::map<std::string, std::vector<std::string>> toMap() const;
    static KeyBindings fromMap(const std::map<std::string, std::vector<std::string>>& m);

    bool operator==(const KeyBindings&) const = default;

private:
    static std::size_t index(DriveAction a) { return static_cast<std::size_t>(a); }
    std::array<std::vector<std::string>, kDriveActionCount> keys_;
};

// The bindings the player's car and the pause key follow.
KeyBindings& activeKeyBindings();

}  // namespace qv
