/*
 * Lets the player step through the game's settings and shows their current values. The handlers
 * that alter a choice write straight into the store's settings object and then call changed, which
 * saves, applies and redraws in that order. The panel keeps no copy of any value, so show reads
 * everything from the store. Choices that concern the window also pass a flag that sends them to
 * the DisplayControl, if the run has one.
 */
#include "frontend/settings_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "frontend/tip_typer.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/services/user_settings.h"
#include "platform/ui/ui_helpers.h"
#include "platform/window/display_control.h"

namespace qv {

void SettingsPanel::describe(ClassInfo<SettingsPanel>& c) {
    c.field("volume", &SettingsPanel::volume)
        .field("music", &SettingsPanel::music)
        .field("effects", &SettingsPanel::effects)
        .field("fullscreen", &SettingsPanel::fullscreen)
        .field("resolution", &SettingsPanel::resolution)
        .field("vsync", &SettingsPanel::vsync)
        .field("quality", &SettingsPanel::quality)
        .field("steering", &SettingsPanel::steering)
        .field("ghost", &SettingsPanel::ghost)
        .field("note", &SettingsPanel::note)
        .field("resetPanel", &SettingsPanel::resetPanel)
        .method("nextVolume", &SettingsPanel::nextVolume)
        .method("toggleFullscreen", &SettingsPanel::toggleFullscreen)
        .method("nextResolution", &SettingsPanel::nextResolution)
        .method("previousResolution", &SettingsPanel::previousResolution)
        .method("toggleVsync", &SettingsPanel::toggleVsync)
        .method("nextQuality", &SettingsPanel::nextQuality)
        .method("previousQuality", &SettingsPanel::previousQuality)
        .method("nextSteering", &SettingsPanel::nextSteering)
        .method("previousSteering", &SettingsPanel::previousSteering)
        .method("volumeUp", &SettingsPanel::volumeUp)
        .method("volumeDown", &SettingsPanel::volumeDown)
        .method("musicUp", &SettingsPanel::musicUp)
        .method("musicDown", &SettingsPanel::musicDown)
        .method("effectsUp", &SettingsPanel::effectsUp)
        .method("effectsDown", &SettingsPanel::effectsDown)
        .method("askReset", &SettingsPanel::askReset)
        .method("confirmReset", &SettingsPanel::confirmReset)
        .method("cancelReset", &SettingsPanel::cancelReset)
        .method("toggleGhost", &SettingsPanel::toggleGhost);
}

// Gives callers a store in every case, so they need no null check. The fallback is a function
// static: it is one object for the whole run, and choices made on it survive from call to call.
UserSettingsStore& SettingsPanel::store() {
    if (UserSettingsStore* s = engine().service<UserSettingsStore>()) return *s;
    static UserSettingsStore memoryOnly;  // no settings file on this run
    return memoryOnly;
}

// Null when the run provides no display control, so each caller has to check.
DisplayControl* SettingsPanel::display() {
    return engine().service<DisplayControl>();
}

namespace {
// Steps from the current value to its neighbour, wrapping at both ends; direction is 1 or -1 and
// the list must not be empty. Adding n keeps the remainder from going negative: with three
// entries, back from index 0 gives (0 - 1 + 3) % 3 = 2, and forward from index 2 gives (2 + 1 + 3)
// % 3 = 0.
template <class T>
T stepOf(const std::vector<T>& list, const T& current, int direction) {
    auto it = std::find(list.begin(), list.end(), current);
    // A value that is not in the list, such as a size this display doesn't offer, enters at the
    // first entry going forward and at the last going back.
    if (it == list.end()) return direction > 0 ? list.front() : list.back();
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    return list[static_cast<std::size_t>(((it - list.begin()) + direction + n) % n)];
}
}  // namespace

void SettingsPanel::start() {
    if (resetPanel) resetPanel->setActive(false);
    show();
}

void SettingsPanel::nextVolume() {
    // 0, 10, ..., 100 percent, then back to 0.
    float& v = store().settings().masterVolume;
    // Rounded, not cut off, because tenths are not exact in a float and a product just under 7
    // would otherwise count as 6.
    const int step = static_cast<int>(std::lround(v * 10));
    v = step >= 10 ? 0.0f : static_cast<float>(step + 1) / 10.0f;
    changed();
}

// v must refer to a field of the store's live settings, because changed saves and applies what is
// in the store. The value snaps to whole tenths before the limits apply: 0.25 rounds to step 3, so
// one step down gives 0.2, while 1.0 stepped up is clamped from 11 to 10 and stays at 1.0.
void SettingsPanel::stepVolume(float& v, int tenths) {
    const long step = std::clamp(std::lround(v * 10) + tenths, 0L, 10L);
    v = static_cast<float>(step) / 10.0f;
    changed();
}

void SettingsPanel::volumeUp() {
    stepVolume(store().settings().masterVolume, 1);
}
void SettingsPanel::volumeDown() {
    stepVolume(store().settings().masterVolume, -1);
}
void SettingsPanel::musicUp() {
    stepVolume(store().settings().musicVolume, 1);
}
void SettingsPanel::musicDown() {
    stepVolume(store().settings().musicVolume, -1);
}
void SettingsPanel::effectsUp() {
    stepVolume(store().settings().effectsVolume, 1);
}
void SettingsPanel::effectsDown() {
    stepVolume(store().settings().effectsVolume, -1);
}

void SettingsPanel::toggleFullscreen() {
    store().settings().fullscreen = !store().settings().fullscreen;
    changed(true);
}

void SettingsPanel::stepResolution(int direction) {
    UserSettings& s = store().settings();
    // What this display offers where a window tells us; the usual sizes otherwise.
    const std::vector<std::pair<int, int>> list =
        display() ? display()->resolutions() : UserSettings::resolutions();
    // stepOf takes the front or back of the list, so an empty one has to stop here.
    if (list.empty()) return;
    // Width and height are matched and replaced as one pair, so the result is always a size from
    // the list.
    const auto next = stepOf(list, std::make_pair(s.width, s.height), direction);
    s.width = next.first;
    s.height = next.second;
    changed(true);
}

void SettingsPanel::nextResolution() {
    stepResolution(1);
}
void SettingsPanel::previousResolution() {
    stepResolution(-1);
}

void SettingsPanel::toggleVsync() {
    store().settings().vsync = !store().settings().vsync;
    changed(true);
}

void SettingsPanel::nextQuality() {
    UserSettings& s = store().settings();
    s.quality = stepOf(UserSettings::qualities(), s.quality, 1);
    // No display flag here: the choice goes through applyUserSettings and the window is left
    // alone.
    changed();
}

void SettingsPanel::previousQuality() {
    UserSettings& s = store().settings();
    s.quality = stepOf(UserSettings::qualities(), s.quality, -1);
    changed();
}

void SettingsPanel::nextSteering() {
    UserSettings& s = store().settings();
    s.steering = stepOf(UserSettings::steeringModes(), s.steering, 1);
    changed();
}

void SettingsPanel::toggleGhost() {
    store().settings().ghost = !store().settings().ghost;
    changed();
}

void SettingsPanel::previousSteering() {
    UserSettings& s = store().settings();
    s.steering = stepOf(UserSettings::steeringModes(), s.steering, -1);
    changed();
}

void SettingsPanel::askReset() {
    if (resetPanel) resetPanel->setActive(true);
}

void SettingsPanel::confirmReset() {
    // Replaces the whole settings object, including the saved key map that the controls panel
    // writes, not only the values shown here.
    store().settings() = UserSettings{};
    if (resetPanel) resetPanel->setActive(false);
    // The defaults may differ in size, fullscreen or vsync, so the window has to be told as well.
    changed(true);
}

void SettingsPanel::cancelReset() {
    if (resetPanel) resetPanel->setActive(false);
}

// The common end of every change. Redrawing comes last because show asks the display whether vsync
// is really active, and that answer is only current once apply has run.
void SettingsPanel::changed(bool displayChanged) {
    store().save();
    applyUserSettings(engine(), store().settings());
    // The window is set up again only for a display choice, so a volume step does not disturb it.
    if (DisplayControl* d = display(); d && displayChanged) {
        const UserSettings& s = store().settings();
        d->apply({s.width, s.height, s.fullscreen, s.vsync});
    }
    show();
}

void SettingsPanel::show() {
    const UserSettings& s = store().settings();
    auto onOff = [](bool b) { return std::string(b ? "ON" : "OFF"); };
    // Rounding hides the float error of the tenths: 0.7 reads 70%.
    auto percent = [](float v) { return fmt::format("{}%", std::lround(v * 100)); };
    ui::setText(volume, percent(s.masterVolume));
    ui::setText(music, percent(s.musicVolume));
    ui::setText(effects, percent(s.effectsVolume));
    ui::setText(fullscreen, onOff(s.fullscreen));
    ui::setText(resolution, fmt::format("{}x{}", s.width, s.height));
    ui::setText(quality, upperCase(s.quality));
    ui::setText(steering, upperCase(s.steering));
    ui::setText(ghost, onOff(s.ghost));
    const DisplayControl* d = display();
    // Vsync as the driver gave it, not as asked: a driver may refuse to wait for the display.
    const bool refused = d && s.vsync && !d->vsyncActive();
    // Only a vsync that was asked for can count as refused; switched off by choice it reads OFF.
    // Without a display control the text shows the saved wish.
    ui::setText(vsync, refused ? std::string("NOT AVAILABLE") : onOff(s.vsync));
    ui::setText(note, !d ? std::string("RESOLUTION, FULLSCREEN AND VSYNC APPLY AT THE NEXT START")
                      : refused
                          ? std::string("THE DRIVER GIVES NO VSYNC: THE GAME PACES ITS FRAMES")
                          : std::string("CHANGES APPLY AT ONCE"));
}

}  // namespace qv
