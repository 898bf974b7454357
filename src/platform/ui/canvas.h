#pragma once
// The root of a UI tree. Its rectangle is the whole screen; children lay out in canvas units,
// scaled so that the reference resolution fits the screen (blending between matching width and
// height in log space, by `match`: 0 width, 1 height).
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class Canvas : public Behaviour {
public:
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    float match = 0.5f;
    int sortOrder = 0;  // higher draws on top and is hit first
    // Outline for every text of this canvas that sets none of its own: a HUD over the 3D world
    // stays legible on any background. Transparent for none.
    glm::vec4 textOutline{0, 0, 0, 0};
    // Whether the arrow keys and a gamepad move a focus between its buttons (off for a HUD,
    // whose keys drive the car).
    bool keyNavigation = true;

    // Never scale so far that the reference resolution overflows the screen: on a screen of
    // another shape (4:3, 21:9) everything placed on the reference area stays visible, with
    // room to spare on one axis that elements spread into (RectTransform::layoutIn).
    bool fitReference = true;

    // Canvas units to screen pixels for a screen of this size, by `match` alone.
    float scaleFor(glm::vec2 screenPixels) const;
    // What the layout uses: scaleFor, held down by fitReference.
    float layoutScaleFor(glm::vec2 screenPixels) const;

    // As of the last layout pass.
    float scaleFactor() const { return scale_; }
    glm::vec2 size() const { return size_; }  // canvas units

    static void describe(ClassInfo<Canvas>& c);

private:
    friend class UISystem;
    float scale_ = 1.0f;
    glm::vec2 size_{1280.0f, 720.0f};
};

}  // namespace qv
