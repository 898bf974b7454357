#pragma once
// Rectangle layout for UI objects. Units are canvas units (the canvas's reference resolution,
// 1280x720 by default, scaled to the screen). The origin is the top-left corner and y grows
// downwards, as on the screen and for pointer positions.
//
// An element's rectangle comes from its parent's rectangle (the nearest ancestor with a
// RectTransform, else the canvas): the anchors pick two points of the parent as fractions of its
// size (0,0 top-left, 1,1 bottom-right); sizeDelta is added to the distance between them; the
// pivot (a fraction of the element's own size) is placed at the anchors' pivot point moved by
// anchoredPosition.
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

struct Rect {
    glm::vec2 min{0};   // top-left
    glm::vec2 size{0};  // width, height
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
    }
};

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // This element's rectangle inside a parent rectangle, both in canvas units.
    Rect layoutIn(const Rect& parent) const;
    // The same inside a parent that the screen's shape has stretched away from `reference`, its
    // rectangle on a screen of the canvas's reference resolution. An element placed by its
    // top-left corner (both anchors at 0,0) keeps its size and follows the nearest edge or the
    // centre of the parent, per axis: left or top in the first third, right or bottom in the
    // last, the centre halfway, blended in between so that a moving element never jumps. At the
    // reference size this is exactly layoutIn(parent). `ownReference` gets this element's
    // rectangle at the reference size.
    Rect layoutIn(const Rect& parent, const Rect& reference, Rect& ownReference) const;

    // Rectangle in canvas units and on the screen in pixels, as of the last layout pass of the
    // UISystem (every frame, and on demand through UISystem::layout()).
    const Rect& canvasRect() const { return canvasRect_; }
    const Rect& screenRect() const { return screenRect_; }

    static void describe(ClassInfo<RectTransform>& c);

private:
    friend class UISystem;
    Rect canvasRect_, screenRect_;
};

}  // namespace qv
