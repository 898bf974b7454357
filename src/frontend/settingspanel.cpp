/*
 * Cycles the player's settings, one press per step, and shows the current values as text. The
 * handlers change the shared settings object in place, then hand over to changed() for saving,
 * applying and redrawing. Because show() reads everything back from store(), one press refreshes
 * all six labels. Opening the panel through start() draws them without touching the settings.
 */
#include "frontend/settingspanel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "frontend/text1.h"
#include "frontend/ui_helpers.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/services/user_settings.h"

namespace qv {

void settingspanel::describe(ClassInfo<settingspanel>& c) {
    c.field("volume", &settingspanel::volume)
        .field("fullscreen", &settingspanel::fullscreen)
        .field("resolution", &settingspanel::resolution)
        .field("vsync", &settingspanel::vsync)
        .field("quality", &settingspanel::quality)
        .field("steering", &settingspanel::steering)
        .method("nextVolume", &settingspanel::nextVolume)
        .method("toggleFullscreen", &settingspanel::toggleFullscreen)
        .method("nextResolution", &settingspanel::nextResolution)
        .method("toggleVsync", &settingspanel::toggleVsync)
        .method("nextQuality", &settingspanel::nextQuality)
        .method("nextSteering", &settingspanel::nextSteering);
}

// Returns a reference that handlers write through, so it must be the same object on each call. The
// static fallback ensures that when the engine offers no settings service: it is built once and
// outlives the panel.
UserSettingsStore& settingspanel::store() {
    if (UserSettingsStore* s = engine().service<UserSettingsStore>()) return *s;
    static UserSettingsStore memoryOnly;  // no settings file on this run
    return memoryOnly;
}

namespace {
// Cyclic successor by equality: in a list of a, b, c, a gives b and c gives a. An unknown value
// gives a as well, which brings the setting back into the list. An empty list is not allowed.
template <class T>
T nextOf(const std::vector<T>& list, const T& current) {
    auto it = std::find(list.begin(), list.end(), current);
    return it == list.end() || it + 1 == list.end() ? list.front() : *(it + 1);
}
}  // namespace

void settingspanel::start() {
    show();
}

void settingspanel::nextVolume() {
    // 0, 10, ..., 100 percent, then back to 0.
    float& v = store().settings().masterVolume;
    // Works in whole tenths so that repeated presses do not pile up float error: 0.3 is step 3 and
    // becomes 0.4. Step 10 or more starts again at 0.
    const int step = static_cast<int>(std::lround(v * 10));
    v = step >= 10 ? 0.0f : static_cast<float>(step + 1) / 10.0f;
    changed();
}

void settingspanel::toggleFullscreen() {
    store().settings().fullscreen = !store().settings().fullscreen;
    changed();
}

void settingspanel::nextResolution() {
    UserSettings& s = store().settings();
    // The search needs both numbers together, since several resolutions may share a width or a
    // height.
    const auto next = nextOf(UserSettings::resolutions(), std::make_pair(s.width, s.height));
    s.width = next.first;
    s.height = next.second;
    changed();
}

void settingspanel::toggleVsync() {
    store().settings().vsync = !store().settings().vsync;
    changed();
}

void settingspanel::nextQuality() {
    UserSettings& s = store().settings();
    s.quality = nextOf(UserSettings::qualities(), s.quality);
    changed();
}

void settingspanel::nextSteering() {
    UserSettings& s = store().settings();
    s.steering = nextOf(UserSettings::steeringModes(), s.steering);
    changed();
}

// The common end of every handler. The settings must already hold the new value, as all three
// steps read them from store().
void settingspanel::changed() {
    store().save();
    applyUserSettings(engine(), store().settings());
    show();
}

void settingspanel::show() {
    const UserSettings& s = store().settings();
    auto onOff = [](bool b) { return std::string(b ? "ON" : "OFF"); };
    // Turns the 0..1 volume into a rounded whole percentage, so 0.7 reads as 70%.
    ui::setText(volume, fmt::format("{}%", std::lround(s.masterVolume * 100)));
    ui::setText(fullscreen, onOff(s.fullscreen));
    ui::setText(resolution, fmt::format("{}x{}", s.width, s.height));
    ui::setText(vsync, onOff(s.vsync));
    ui::setText(quality, upperCase(s.quality));
    ui::setText(steering, upperCase(s.steering));
}

}  // namespace qv
