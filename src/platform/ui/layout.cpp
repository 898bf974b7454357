#include <algorithm>
#include <cmath>

#include "platform/core/reflection.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace qv {

Rect RectTransform::layoutIn(const Rect& parent) const {
    const glm::vec2 a0 = parent.min + anchorMin * parent.size;
    const glm::vec2 a1 = parent.min + anchorMax * parent.size;
    Rect r;
    r.size = glm::max(a1 - a0 + sizeDelta, glm::vec2(0.0f));
    const glm::vec2 pivotPoint = a0 + (a1 - a0) * pivot + anchoredPosition;
    r.min = pivotPoint - r.size * pivot;
    return r;
}

void RectTransform::describe(ClassInfo<RectTransform>& c) {
    c.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

float Canvas::scaleFor(glm::vec2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    const float lw = std::log2(screen.x / referenceResolution.x);
    const float lh = std::log2(screen.y / referenceResolution.y);
    const float m = std::clamp(match, 0.0f, 1.0f);
    return std::exp2(lw + (lh - lw) * m);
}

void Canvas::describe(ClassInfo<Canvas>& c) {
    c.field("referenceResolution", &Canvas::referenceResolution)
        .field("match", &Canvas::match)
        .field("sortOrder", &Canvas::sortOrder)
        .field("textOutline", &Canvas::textOutline)
        .field("keyNavigation", &Canvas::keyNavigation);
}

}  // namespace qv
