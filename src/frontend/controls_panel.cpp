/*
 * Shows the keys each driving action is on and lets the player change them. A rebind method only
 * arms a wait; update then looks for a key in later frames and hands it to the shared key
 * bindings, which are edited in place. keysChanged copies those bindings to the settings store and
 * saves. show redraws all texts from the bindings and the waiting state, so it has to run after a
 * change to either.
 */
#include "frontend/controls_panel.h"

#include <algorithm>

#include "frontend/tip_typer.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/input.h"
#include "platform/core/reflection.h"
#include "platform/services/user_settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_helpers.h"

namespace qv {

void ControlsPanel::describe(ClassInfo<ControlsPanel>& c) {
    c.field("keyTexts", &ControlsPanel::keyTexts)
        .field("conflictTexts", &ControlsPanel::conflictTexts)
        .field("prompt", &ControlsPanel::prompt)
        .method("open", &ControlsPanel::open)
        .method("close", &ControlsPanel::close)
        .method("rebindThrottle", &ControlsPanel::rebindThrottle)
        .method("rebindBrake", &ControlsPanel::rebindBrake)
        .method("rebindLeft", &ControlsPanel::rebindLeft)
        .method("rebindRight", &ControlsPanel::rebindRight)
        .method("rebindHandbrake", &ControlsPanel::rebindHandbrake)
        .method("rebindPause", &ControlsPanel::rebindPause)
        .method("rebindReset", &ControlsPanel::rebindReset)
        .method("defaultKeys", &ControlsPanel::defaultKeys);
}

void ControlsPanel::start() {
    show();
}

void ControlsPanel::open() {
    gameObject().setActive(true);
    show();
}

void ControlsPanel::close() {
    // Ending the wait also turns key navigation back on. Hiding the panel without this would leave
    // it off on the canvases above, which can stay in view.
    stopWaiting();
    gameObject().setActive(false);
}

void ControlsPanel::rebind(DriveAction a) {
    waiting_ = true;
    action_ = a;
    // The key that pressed CHANGE (Enter, Space) is down in this very frame: not the answer.
    askedAtFrame_ = engine().frameCount();
    // While a key is awaited the arrows are an answer, not a move between buttons.
    setKeyNavigation(false);
    show();
}

void ControlsPanel::update() {
    // Asked in frame 100, the panel takes its first key in frame 101 at the earliest.
    if (!waiting_ || engine().frameCount() <= askedAtFrame_) return;
    const Input& in = engine().input();
    // Tested before the general case, so Backspace leaves the bindings untouched and can't be
    // bound from here.
    if (in.getKeyDown("backspace")) return stopWaiting();
    const auto& pressed = in.pressedKeys();
    if (pressed.empty()) return;
    // One key a frame; of several at once, the same one every run.
    const std::string key = *std::min_element(pressed.begin(), pressed.end());
    activeKeyBindings().bind(action_, key);
    stopWaiting();
    keysChanged();
}

void ControlsPanel::defaultKeys() {
    // A wait left running would put the next key pressed over the defaults just restored.
    stopWaiting();
    activeKeyBindings() = KeyBindings::defaults();
    keysChanged();
}

void ControlsPanel::stopWaiting() {
    // Without a wait nothing is touched, so closing an idle panel does not write to the canvases'
    // key navigation.
    if (!waiting_) return;
    waiting_ = false;
    setKeyNavigation(true);
    show();
}

void ControlsPanel::keysChanged() {
    // With no settings store the new keys still hold for this run; they are just not saved.
    if (UserSettingsStore* s = engine().service<UserSettingsStore>()) {
        s->settings().keys = activeKeyBindings().toMap();
        s->save();
    }
    show();
}

void ControlsPanel::setKeyNavigation(bool on) {
    // Goes from this object up to the root, since the canvas may sit on any ancestor and canvases
    // can be nested.
    for (Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().getComponent<Canvas>()) c->keyNavigation = on;
}

void ControlsPanel::show() {
    const KeyBindings& keys = activeKeyBindings();
    const auto& actions = driveActions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        std::string names;
        for (const std::string& k : keys.keys(actions[i].action))
            names += (names.empty() ? "" : ", ") + upperCase(k);
        if (waiting_ && actions[i].action == action_) names = "...";
        // A scene may have fewer texts than there are actions; the rest are skipped.
        if (i < keyTexts.size()) ui::setText(keyTexts[i], names);
        std::string clash;
        // Two clashes read "ALSO X, Y", and none gives an empty text that clears an old mark. The
        // label lookup needs each DriveAction's value to equal its position in driveActions().
        for (DriveAction other : keys.conflicts(actions[i].action))
            clash += (clash.empty() ? "ALSO " : ", ") +
                     std::string(driveActions()[static_cast<std::size_t>(other)].label);
        if (i < conflictTexts.size()) ui::setText(conflictTexts[i], clash);
    }
    ui::setText(prompt, waiting_
                            ? "PRESS A KEY FOR " +
                                  std::string(actions[static_cast<std::size_t>(action_)].label) +
                                  "  (BACKSPACE: KEEP THE OLD ONE)"
                            : std::string("GAMEPAD: LEFT STICK STEERS, RIGHT TRIGGER THROTTLE, "
                                          "LEFT TRIGGER BRAKE, A HANDBRAKE, START PAUSE, Y RESET"));
}

}  // namespace qv
