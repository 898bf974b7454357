/*
 * Lets the player step through settings with one button each. Every handler edits the settings
 * object held by store() and then calls changed(), which saves, applies and redraws in that order.
 * The labels are always rebuilt from the settings, never from the button pressed, so they cannot
 * disagree with what was stored. start() only draws; it neither saves nor applies.
 */
#include "frontend/settings_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "frontend/tip_typer.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/services/user_settings.h"
#include "platform/ui/ui_helpers.h"

namespace qv {

void SettingsPanel::describe(ClassInfo<SettingsPanel>& c) {
    c.field("volume", &SettingsPanel::volume)
        .field("fullscreen", &SettingsPanel::fullscreen)
        .field("resolution", &SettingsPanel::resolution)
        .field("vsync", &SettingsPanel::vsync)
        .field("quality", &SettingsPanel::quality)
        .field("steering", &SettingsPanel::steering)
        .field("ghost", &SettingsPanel::ghost)
        .method("nextVolume", &SettingsPanel::nextVolume)
        .method("toggleFullscreen", &SettingsPanel::toggleFullscreen)
        .method("nextResolution", &SettingsPanel::nextResolution)
        .method("toggleVsync", &SettingsPanel::toggleVsync)
        .method("nextQuality", &SettingsPanel::nextQuality)
        .method("nextSteering", &SettingsPanel::nextSteering)
        .method("toggleGhost", &SettingsPanel::toggleGhost);
}

// Prefers the store registered as an engine service. Otherwise a single function-local store,
// created on first need, serves every panel, so choices last for the process and repeated calls
// within a handler reach the same object.
UserSettingsStore& SettingsPanel::store() {
    if (UserSettingsStore* s = engine().service<UserSettingsStore>()) return *s;
    static UserSettingsStore memoryOnly;  // no settings file on this run
    return memoryOnly;
}

namespace {
// Gives the entry after current and wraps from the last one to the first. A value that is not in
// the list, such as a custom resolution, also leads to the first entry. The list must not be
// empty, because front() needs an element.
template <class T>
T nextOf(const std::vector<T>& list, const T& current) {
    auto it = std::find(list.begin(), list.end(), current);
    return it == list.end() || it + 1 == list.end() ? list.front() : *(it + 1);
}
}  // namespace

void SettingsPanel::start() {
    show();
}

void SettingsPanel::nextVolume() {
    // 0, 10, ..., 100 percent, then back to 0.
    float& v = store().settings().masterVolume;
    // Rounding to a whole step absorbs float error and brings odd values onto the grid: 0.73 gives
    // step 7 and becomes 0.8, while 0.96 gives step 10 and wraps to 0.
    const int step = static_cast<int>(std::lround(v * 10));
    v = step >= 10 ? 0.0f : static_cast<float>(step + 1) / 10.0f;
    changed();
}

void SettingsPanel::toggleFullscreen() {
    store().settings().fullscreen = !store().settings().fullscreen;
    changed();
}

void SettingsPanel::nextResolution() {
    UserSettings& s = store().settings();
    // Width and height are looked up as a pair and kept as a copy, so both fields come from the
    // same list entry.
    const auto next = nextOf(UserSettings::resolutions(), std::make_pair(s.width, s.height));
    s.width = next.first;
    s.height = next.second;
    changed();
}

void SettingsPanel::toggleVsync() {
    store().settings().vsync = !store().settings().vsync;
    changed();
}

void SettingsPanel::nextQuality() {
    UserSettings& s = store().settings();
    s.quality = nextOf(UserSettings::qualities(), s.quality);
    changed();
}

void SettingsPanel::nextSteering() {
    UserSettings& s = store().settings();
    s.steering = nextOf(UserSettings::steeringModes(), s.steering);
    changed();
}

void SettingsPanel::toggleGhost() {
    store().settings().ghost = !store().settings().ghost;
    changed();
}

// Each handler must end here; an edit without this call would be neither written, applied nor
// shown.
void SettingsPanel::changed() {
    store().save();
    applyUserSettings(engine(), store().settings());
    show();
}

void SettingsPanel::show() {
    const UserSettings& s = store().settings();
    auto onOff = [](bool b) { return std::string(b ? "ON" : "OFF"); };
    ui::setText(volume, fmt::format("{}%", std::lround(s.masterVolume * 100)));
    ui::setText(fullscreen, onOff(s.fullscreen));
    ui::setText(resolution, fmt::format("{}x{}", s.width, s.height));
    ui::setText(vsync, onOff(s.vsync));
    // Only the label is in capitals. The setting keeps its own spelling, which nextQuality() needs
    // to find it in the list.
    ui::setText(quality, upperCase(s.quality));
    ui::setText(steering, upperCase(s.steering));
    ui::setText(ghost, onOff(s.ghost));
}

}  // namespace qv
