#pragma once
// Pointer events as the UISystem routes them: the mouse and every touch are pointers. A press
// goes to the first PointerHandler found from the topmost element under it up through its
// parents; that handler keeps the pointer (drags, release) until it is released.
#include <glm/glm.hpp>

namespace qv {

struct PointerEvent {
    int pointerId = 0;                     // kMousePointer for the mouse, else the touch id
    glm::vec2 position{0};                 // screen pixels, origin top-left
    glm::vec2 pressPosition{0};            // where this pointer went down
    bool releasedOverPressTarget = false;  // on release: the release hit the pressed handler
};

constexpr int kMousePointer = -1;
constexpr int kSyntheticPointer = -2;  // taps queued by automation

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerDrag(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerEnter(const PointerEvent&) {}
    virtual void onPointerExit(const PointerEvent&) {}
    // False makes the handler ignore pointers while it still blocks what lies under it.
    virtual bool acceptsPointer() const { return true; }
};

}  // namespace qv
