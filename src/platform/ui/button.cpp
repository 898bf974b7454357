/*
 * Turns pointer events into clicks and a state tint. Presses and hovers are counted per pointer,
 * state() ranks them with interactable, and tint() picks the colour from that. A release clicks
 * only if a counted press is still there to be taken back.
 */
#include "platform/ui/button.h"

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"

namespace qv {

void Button::setInteractable(bool on) {
    interactable = on;
    // Forgetting the presses means a release that comes later can't click, even if the button is
    // enabled again first. The hover count stays, so the highlight returns.
    if (!on) pressedBy_ = 0;
}

void Button::click() {
    // Copies: a handler may add listeners or rebind while the click runs.
    const auto bindings = onClick;
    for (const MethodCall& call : bindings) call();
    // Copied after the bindings have run, so a listener that a binding adds still runs in this
    // click.
    const auto listeners = listeners_;
    for (const auto& fn : listeners)
        if (fn) fn();
}

Button::State Button::state() const {
    if (!interactable) return State::Disabled;
    if (pressedBy_ > 0) return State::Pressed;
    if (hovered_ > 0) return State::Highlighted;
    return State::Normal;
}

Color Button::tint() const {
    switch (state()) {
        case State::Disabled:
            return disabledColor;
        case State::Pressed:
            return pressedColor;
        case State::Highlighted:
            return highlightedColor;
        case State::Normal:
            break;
    }
    return normalColor;
}

Graphic* Button::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return gameObject().getComponent<Image>();
}

void Button::onPointerDown(const PointerEvent&) {
    if (interactable) ++pressedBy_;
}

void Button::onPointerUp(const PointerEvent& e) {
    if (pressedBy_ == 0) return;  // pressed while not interactable, or reset since
    --pressedBy_;
    if (interactable && e.releasedOverPressTarget) click();
}

void Button::onDisable() {
    pressedBy_ = 0;
    hovered_ = 0;
}

void Button::describe(ClassInfo<Button>& c) {
    c.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("targetGraphic", &Button::targetGraphic)
        .field("normalColor", &Button::normalColor)
        .field("highlightedColor", &Button::highlightedColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .method("click", &Button::clickMethod);
}

}  // namespace qv
