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

namespace {
// Where along the extra room an element sits, from where its centre is in the reference: 0
// (kept to the near edge) over the first third, 1 (to the far edge) over the last, rising
// evenly between. Rising, so two elements side by side only move apart; never outside 0..1, so
// an element inside the reference stays inside the wider parent.
float edgeFollow(float centreFraction) {
    return std::clamp((centreFraction - 1.0f / 3.0f) * 3.0f, 0.0f, 1.0f);
}
}  // namespace

Rect RectTransform::layoutIn(const Rect& parent, const Rect& reference, Rect& ownReference) const {
    ownReference = layoutIn(reference);
    const bool cornerPlaced = anchorMin == glm::vec2(0.0f) && anchorMax == glm::vec2(0.0f);
    if (!cornerPlaced || parent.size == reference.size) {
        Rect r = layoutIn(parent);
        return r;
    }
    Rect r = ownReference;
    for (int axis = 0; axis < 2; ++axis) {
        const float extra = parent.size[axis] - reference.size[axis];
        const float offset = ownReference.min[axis] - reference.min[axis];
        const float centre = reference.size[axis] > 0
                                 ? (offset + ownReference.size[axis] * 0.5f) / reference.size[axis]
                                 : 0.0f;
        r.min[axis] = parent.min[axis] + offset + extra * edgeFollow(centre);
    }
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

float Canvas::layoutScaleFor(glm::vec2 screen) const {
    const float s = scaleFor(screen);
    if (!fitReference || referenceResolution.x <= 0 || referenceResolution.y <= 0 ||
        screen.x <= 0 || screen.y <= 0)
        return s;
    return std::min({s, screen.x / referenceResolution.x, screen.y / referenceResolution.y});
}

void Canvas::describe(ClassInfo<Canvas>& c) {
    c.field("referenceResolution", &Canvas::referenceResolution)
        .field("match", &Canvas::match)
        .field("fitReference", &Canvas::fitReference)
        .field("sortOrder", &Canvas::sortOrder)
        .field("textOutline", &Canvas::textOutline)
        .field("keyNavigation", &Canvas::keyNavigation);
}

}  // namespace qv
