/*
 * Decodes and describes a camera's settings and does its viewport and matrix arithmetic. pixelRect
 * is the base: aspect derives from it, and worldToScreenPoint combines it with the view and
 * projection matrices. Nothing is cached, so results follow the current fields and transform.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/transform.h"

namespace qv {

bool FieldCodec<CameraClear>::decode(const Json& j, CameraClear& v, FieldContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "sky") return v = CameraClear::Sky, true;
        if (s == "color") return v = CameraClear::Color, true;
        if (s == "depth") return v = CameraClear::Depth, true;
        if (s == "nothing") return v = CameraClear::Nothing, true;
    }
    return decodeFailed(ctx, "one of \"sky\", \"color\", \"depth\", \"nothing\"", j);
}

void Camera::describe(ClassInfo<Camera>& c) {
    c.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("depth", &Camera::depth)
        .field("rect", &Camera::rect)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor);
}

glm::ivec4 Camera::pixelRect(glm::ivec2 screen) const {
    const glm::vec4 r = glm::clamp(rect, 0.0f, 1.0f);
    // Both edges are rounded and the size is their difference, so neighbouring views meet without
    // a gap. On a screen 101 wide, the halves 0..0.5 and 0.5..1 become 0..51 and 51..101.
    const int x0 = int(std::lround(r.x * screen.x)), y0 = int(std::lround(r.y * screen.y));
    const int x1 = int(std::lround(std::min(1.0f, r.x + r.z) * screen.x));
    const int y1 = int(std::lround(std::min(1.0f, r.y + r.w) * screen.y));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

float Camera::aspect(glm::ivec2 screen) const {
    const glm::ivec4 r = pixelRect(screen);
    return r.w > 0 ? float(r.z) / float(r.w) : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = const_cast<Camera*>(this)->transform();
    const glm::mat4 world =
        glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    // Only position and rotation enter, so the object's scale can't distort the view. After the
    // flip, points in front have negative z, as glm::perspective expects.
    return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    // A near plane of 0 would ruin the depth mapping, and far must stay beyond near.
    const float n = std::max(1e-3f, nearClip);
    return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), aspect, n,
                            std::max(n * 1.001f, farClip));
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world, glm::ivec2 screen) const {
    const glm::ivec4 r = pixelRect(screen);
    const glm::vec4 eye = viewMatrix() * glm::vec4(world, 1);
    const glm::vec4 clip = projectionMatrix(aspect(screen)) * eye;
    // In the camera's own plane clip.w is about 0, and dividing by it would give infinite or
    // meaningless pixels.
    if (std::abs(clip.w) < 1e-6f) return {0, 0, -eye.z};
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {r.x + (ndc.x * 0.5f + 0.5f) * r.z, r.y + (ndc.y * 0.5f + 0.5f) * r.w, -eye.z};
}

}  // namespace qv
