/*
 * Maps driving actions to key names and answers whether an action is held or was just pressed. One
 * table, driveActions(), lists the actions; conflicts, toMap and fromMap walk it, while the keys
 * themselves sit in an array indexed by the enum's value. Input queries combine those keys with
 * fixed pad buttons. Callers share one mutable set through activeKeyBindings().
 */
#include "platform/vehicle/key_bindings.h"

#include <algorithm>

#include "platform/core/input.h"

namespace qv {

const std::array<DriveActionInfo, kDriveActionCount>& driveActions() {
    // Needs a row for each enum value: a missing one would be zero-filled, and its null name would
    // break the string maps below. Changing a name makes entries saved under the old one be
    // skipped on load.
    static const std::array<DriveActionInfo, kDriveActionCount> a{{
        {DriveAction::Throttle, "throttle", "THROTTLE"},
        {DriveAction::Brake, "brake", "BRAKE / REVERSE"},
        {DriveAction::SteerLeft, "left", "STEER LEFT"},
        {DriveAction::SteerRight, "right", "STEER RIGHT"},
        {DriveAction::Handbrake, "handbrake", "HANDBRAKE"},
        {DriveAction::Pause, "pause", "PAUSE"},
        {DriveAction::Reset, "reset", "RESET CAR"},
    }};
    return a;
}

KeyBindings KeyBindings::defaults() {
    KeyBindings b;
    b.keys_[index(DriveAction::Throttle)] = {"up", "w"};
    b.keys_[index(DriveAction::Brake)] = {"down", "s"};
    b.keys_[index(DriveAction::SteerLeft)] = {"left", "a"};
    b.keys_[index(DriveAction::SteerRight)] = {"right", "d"};
    b.keys_[index(DriveAction::Handbrake)] = {"space"};
    b.keys_[index(DriveAction::Pause)] = {"escape", "p"};
    b.keys_[index(DriveAction::Reset)] = {"r"};
    return b;
}

namespace {
// The pad's own buttons for an action, whatever the keyboard's keys are (see SdlInput).
const char* padKey(DriveAction a) {
    // Null means no pad button here, so callers test the pointer before asking Input.
    switch (a) {
        case DriveAction::Handbrake:
            return "pad_a";
        case DriveAction::Pause:
            return "pad_start";
        case DriveAction::Reset:
            return "pad_y";
        default:
            return nullptr;
    }
}
}  // namespace

bool KeyBindings::held(const Input& in, DriveAction a) const {
    const auto& k = keys(a);
    // Checked apart from the bound keys, so rebinding never takes the pad button away.
    if (const char* pad = padKey(a); pad && in.getKey(pad)) return true;
    return std::any_of(k.begin(), k.end(), [&in](const std::string& n) { return in.getKey(n); });
}

bool KeyBindings::pressed(const Input& in, DriveAction a) const {
    const auto& k = keys(a);
    if (const char* pad = padKey(a); pad && in.getKeyDown(pad)) return true;
    return std::any_of(k.begin(), k.end(),
                       [&in](const std::string& n) { return in.getKeyDown(n); });
}

void KeyBindings::bind(DriveAction a, const std::string& key) {
    if (key.empty()) return;
    std::vector<std::string>& k = keys_[index(a)];
    // Built aside because the old first key is still needed. From {"up", "w"}, binding "i" gives
    // {"i", "up"}, binding "w" swaps the two, and binding "up" leaves just {"up"}.
    std::vector<std::string> next{key};
    if (!k.empty() && k.front() != key) next.push_back(k.front());
    k = std::move(next);
}

std::vector<DriveAction> KeyBindings::conflicts(DriveAction a) const {
    std::vector<DriveAction> out;
    for (const DriveActionInfo& other : driveActions()) {
        if (other.action == a) continue;
        const auto& theirs = keys(other.action);
        for (const std::string& k : keys(a))
            if (std::find(theirs.begin(), theirs.end(), k) != theirs.end()) {
                out.push_back(other.action);
                // One shared key is enough; going on could list the same action twice.
                break;
            }
    }
    return out;
}

std::map<std::string, std::vector<std::string>> KeyBindings::toMap() const {
    std::map<std::string, std::vector<std::string>> m;
    for (const DriveActionInfo& a : driveActions()) m[a.name] = keys(a.action);
    return m;
}

KeyBindings KeyBindings::fromMap(const std::map<std::string, std::vector<std::string>>& m) {
    KeyBindings b = defaults();
    for (const DriveActionInfo& a : driveActions()) {
        auto it = m.find(a.name);
        if (it == m.end()) continue;
        std::vector<std::string> keys;
        // Keeps the first two distinct, non-empty names in order: {"", "w", "w", "up", "x"}
        // becomes {"w", "up"}.
        for (const std::string& k : it->second)
            if (!k.empty() && keys.size() < kKeysPerAction &&
                std::find(keys.begin(), keys.end(), k) == keys.end())
                keys.push_back(k);
        if (!keys.empty()) b.keys_[index(a.action)] = std::move(keys);
    }
    return b;
}

KeyBindings& activeKeyBindings() {
    // Built on the first call; later changes through the reference are seen by every caller.
    static KeyBindings bindings = KeyBindings::defaults();
    return bindings;
}

}  // namespace qv
