#pragma once
// A clickable element. A click fires on release inside the button that was pressed: first the
// bindings from scene data (onClick, in order), then the listeners added by code (addListener, in
// the order added). A button that is not interactable shows its disabled look and ignores
// pointers, but still blocks what lies under it.
#include <functional>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace qv {

class Button : public Behaviour, public PointerHandler {
public:
    bool interactable = true;
    std::vector<MethodCall> onClick;
    Ref<Graphic> targetGraphic;  // tinted by state; empty: the Image on this object
    // Tints multiplied into the target graphic's colour for each state.
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};

    void setInteractable(bool on);
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    // Runs the bindings, then the listeners (what a click does).
    void click();

    enum class State { Normal, Highlighted, Pressed, Disabled };
    State state() const;
    Color tint() const;  // the tint of the current state
    bool hovered() const { return hovered_ > 0; }
    bool pressed() const { return pressedBy_ != 0; }
    Graphic* graphic() const;  // targetGraphic, or this object's Image

    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerEnter(const PointerEvent&) override { ++hovered_; }
    void onPointerExit(const PointerEvent&) override { hovered_ = hovered_ > 0 ? hovered_ - 1 : 0; }
    bool acceptsPointer() const override { return interactable; }
    void onDisable() override;

    void clickMethod() { click(); }
    static void describe(ClassInfo<Button>& c);

private:
    std::vector<std::function<void()>> listeners_;
    int hovered_ = 0;
    int pressedBy_ = 0;  // pointers holding it down
};

}  // namespace qv
