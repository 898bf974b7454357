#pragma once
// The UI's engine system: lays out every canvas, routes the mouse and touches to UI elements
// before game code sees them (right after input is polled), and hands the renderer a flat list of
// what to draw. Works the same headless: the screen size is set by the window or by a test.
//
// Draw order: canvases by sortOrder (then creation order); inside a canvas, a parent before its
// children, siblings in order. Hit testing walks the same order backwards: the topmost element
// under a point whose Graphic is a raycast target and active wins, and the press goes to the
// first PointerHandler from it up through its parents (none: the press is swallowed, as a panel
// over a button does).
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component_list.h"
#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"

namespace qv {

class Canvas;
class Button;
class DriveButton;
class GameObject;
class UiNavigator;
class SteeringWheel;

// Glyph advances for laying text out; the font module gives real ones, the default estimates.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width in pixels of `s` (UTF-8) at a font pixel height of `px`.
    virtual float width(const std::string& s, float px) const = 0;
    // Distance between baselines at `px`.
    virtual float lineHeight(float px) const { return px * 1.2f; }
    virtual float ascent(float px) const { return px * 0.8f; }
};
// A fixed estimate per glyph (0.55 of the pixel height, 0.3 for a space): headless layout.
class EstimateMeasurer : public TextMeasurer {
public:
    float width(const std::string& s, float px) const override;
};

struct TextLine {
    std::string text;
    glm::vec2 origin{0};  // screen pixels: left end of the baseline
    float width = 0;
};
// Breaks and places text in a screen rectangle. Lines break at spaces (and at a word wider than
// the rectangle when it must) when wrap is on; "\n" always breaks.
std::vector<TextLine> layoutText(const std::string& text, const Rect& screenRect, float px,
                                 TextAnchor align, bool wrap, float lineSpacing,
                                 const TextMeasurer& m);

// One thing to draw, in screen pixels with the origin top-left.
struct UIDrawItem {
    enum class Kind { Image, Text } kind = Kind::Image;
    Rect rect;
    Color color{1};               // final colour: the graphic's colour times its button's tint
    float cornerRadius = 0;       // pixels
    std::string texture;          // Image only, "" for a plain colour
    const Text* text = nullptr;   // Text only
    float fontPixels = 0;         // Text only
    std::vector<TextLine> lines;  // Text only, laid out with the system's measurer
    Color outline{0, 0, 0, 0};    // Text only: rim colour, times the element's alpha
    float outlinePixels = 0;      // Text only
    TextAnchor alignment = TextAnchor::MiddleCenter;
    // The look of the element's button, if any (for renderers that draw more than a tint).
    bool interactable = true, hovered = false, pressed = false;
    // Turn about the rectangle's centre in degrees, clockwise on screen (the steering wheel).
    float rotationDegrees = 0;
    const Graphic* graphic = nullptr;
    int canvasSortOrder = 0;
};

class UISystem : public EngineSystem {
public:
    explicit UISystem(Engine& engine);
    ~UISystem() override;

    // The screen (window drawable, or offscreen target) in pixels. 1280x720 until set.
    void setScreenSize(glm::vec2 pixels) { screen_ = pixels; }
    glm::vec2 screenSize() const { return screen_; }

    void setTextMeasurer(std::shared_ptr<TextMeasurer> m);
    const TextMeasurer& textMeasurer() const { return *measurer_; }

    // Recomputes every rectangle now (the system also does it every frame).
    void layout();

    // Topmost active raycast-target graphic under a screen point, or null.
    Graphic* hitTest(glm::vec2 screenPoint);
    // The handler a press at this point would reach (null when nothing or a blocker is hit).
    PointerHandler* handlerAt(glm::vec2 screenPoint, Component** handlerComponent = nullptr);
    // True when a UI element lies under the point: game code ignores such pointers.
    bool pointerOverUi(glm::vec2 screenPoint) { return hitTest(screenPoint) != nullptr; }
    // True when any pointer went down on the UI this frame or is held on it.
    bool anyPointerOnUi() const;

    // Pointer events; the frame calls these from the engine's Input, tests and automation may
    // call them directly.
    void pointerDown(int id, glm::vec2 pos);
    void pointerMove(int id, glm::vec2 pos);
    void pointerUp(int id, glm::vec2 pos);
    // Queues a press and release at a point for the next frame's routing (script clicks).
    void queueTap(glm::vec2 pos) { taps_.push_back(pos); }

    // Everything to draw this frame, in draw order. Lays the UI out first, so what update and
    // the animators changed since input shows at once.
    std::vector<UIDrawItem> drawList();

    // The on-screen driving controls, in creation order (inactive ones included; a walk skips
    // them).
    const ComponentList<DriveButton>& driveButtons() const { return driveButtons_; }
    const ComponentList<SteeringWheel>& steeringWheels() const { return steeringWheels_; }

    // EngineSystem
    void afterInput() override;
    void onActiveChanged(GameObject& o, bool active) override;
    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    std::string dumpState() const override;

    // Key and gamepad navigation of menus and panels.
    const UiNavigator& navigator() const { return *navigator_; }

private:
    struct Entry {
        Ref<RectTransform> rect;
        Ref<Canvas> canvas;
        float scale = 1;
    };
    struct Pointer {
        glm::vec2 position{0}, pressPosition{0};
        bool down = false;
        bool pressOnUi = false;  // the press landed on a UI element
        Ref<Component> pressed;  // the handler holding this pointer
        Ref<Component> hovered;
    };
    void visit(GameObject& o, const Rect& parent, const Rect& parentReference, Canvas& canvas,
               float scale);
    void routeFromInput();
    void updateHover(Pointer& p);
    void cancel(int id);
    void feedDriveAxes();
    Engine& engine_;
    ComponentList<Canvas> canvases_;
    ComponentList<Button> buttons_;
    ComponentList<DriveButton> driveButtons_;
    ComponentList<SteeringWheel> steeringWheels_;
    glm::vec2 screen_{1280.0f, 720.0f};
    std::shared_ptr<TextMeasurer> measurer_;
    std::vector<Entry> order_;  // draw order after layout
    std::unordered_map<int, Pointer> pointers_;
    std::vector<glm::vec2> taps_;
    bool mouseSeen_ = false;
    glm::vec2 lastMouse_{0};
    // What the on-screen controls last wrote into each Input axis, and what the input source had
    // there before, so the controls add to keyboard, gamepad and scripted values instead of
    // overwriting them.
    struct AxisFeed {
        float written = 0, base = 0;
        bool active = false;
    };
    std::unordered_map<std::string, AxisFeed> feeds_;
    std::unique_ptr<UiNavigator> navigator_;
};

}  // namespace qv
