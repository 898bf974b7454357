#pragma once
// Menus and panels without a pointer: the arrow keys (and a gamepad's d-pad) move a focus between
// the buttons that could be clicked right now, Enter, Space or the gamepad's A clicks the focused
// one, and Backspace or the gamepad's B clicks the screen's back or close button. A button can be
// clicked now when it is active and interactable, its canvas allows key navigation, and nothing
// lies over its centre (a panel shown on top of a menu takes the keys for itself). The focus is
// drawn as a ring from the first navigation key on, starting on the screen's biggest button, and
// hidden again when a pointer is used.
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/ui/ui_system.h"

namespace qv {

class Button;
class Engine;
class Input;

class UiNavigator {
public:
    // Reads this frame's keys and moves or uses the focus. Walks the buttons only on a key.
    void update(Engine& engine, UISystem& ui, const Input& input);
    Button* focused() const { return shown_ ? focus_.get() : nullptr; }
    // The focus ring to draw over the focused button (empty when none is shown).
    std::vector<UIDrawItem> ring() const;

    static constexpr float kRingWidth = 4.0f;  // pixels

private:
    std::vector<Button*> candidates(Engine& engine, UISystem& ui) const;
    Ref<Button> focus_;
    bool shown_ = false;
};

// The button nearest `from` in the direction (dx, dy) (screen pixels, y down) among `rects`;
// -1 when none lies that way. Straight ahead wins over nearer ones off to the side.
int nearestInDirection(const Rect& from, glm::vec2 direction, const std::vector<Rect>& rects);

}  // namespace qv
