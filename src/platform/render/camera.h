#pragma once
// A camera draws the scene into its normalised viewport rectangle (x, y from the bottom-left,
// width, height in 0..1 of the screen), so a small rect on top of the main view is a
// picture-in-picture. Cameras draw in ascending depth; a later camera that clears depth only
// draws over the earlier picture.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace qv {

enum class CameraClear { Sky, Color, Depth, Nothing };

template <>
struct FieldCodec<CameraClear> {
    // "sky", "color", "depth" or "nothing".
    static bool decode(const Json& j, CameraClear& v, FieldContext& ctx);
};

class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float depth = 0.0f;
    glm::vec4 rect{0, 0, 1, 1};
    CameraClear clearFlags = CameraClear::Sky;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1};

    static void describe(ClassInfo<Camera>& c);

    // Pixel rectangle (x, y from the bottom-left, w, h) in a screen of the given size.
    glm::ivec4 pixelRect(glm::ivec2 screen) const;
    float aspect(glm::ivec2 screen) const;
    // OpenGL-style matrices: the world is left-handed, so the view flips z.
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
    // World point to screen pixels (origin bottom-left) and view depth; z < 0 is behind.
    glm::vec3 worldToScreenPoint(const glm::vec3& world, glm::ivec2 screen) const;
};

}  // namespace qv
