#pragma once
// The terrain data model: a grid of heights over a rectangle, shared by the heightfield collider
// and the renderer (which draws it with `textureLayers` and `heightmapPixelError`).
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/collider.h"

namespace qv {

template <class T>
class ClassInfo;

class Terrain : public Component {
public:
    // Heights in metres, row-major: resolution x resolution samples, row z, column x, from the
    // object's origin (0,0,0) to (size.x, ., size.z).
    int resolution = 2;
    std::vector<float> heights{0, 0, 0, 0};
    glm::vec3 size{100.0f, 1.0f, 100.0f};  // y scales nothing: heights are already metres
    std::vector<std::string> textureLayers;
    float heightmapPixelError = 5.0f;

    // Height at local (x, z), bilinear between samples; clamped at the edges.
    float sampleHeight(float x, float z) const;
    float minHeight() const;
    float maxHeight() const;
    // Resizes to n x n samples, all at height h.
    void setFlat(int n, float h);

    static void describe(ClassInfo<Terrain>& c);
};

// The heightfield collider for the Terrain on the same object (static).
class TerrainCollider : public Collider {
public:
    static void describe(ClassInfo<TerrainCollider>& c);
};

}  // namespace qv
