#pragma once
// Meshes as flat-shaded triangle lists: every triangle carries its own face normal, which gives
// the low-poly look and keeps building meshes in code simple (no shared vertices to weld).
// Triangles are stored so that cross(b - a, c - a) points along the face's outward normal.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace qv {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

class Mesh {
public:
    Mesh();
    std::vector<MeshVertex> vertices;  // three per triangle
    // A colour per vertex, multiplied into the material's and the renderer's: empty (white
    // throughout) or one for each of `vertices`, kept so by whoever fills them. Props of several
    // colours share one mesh, and one draw, this way.
    std::vector<glm::vec4> colors;

    // Adds a triangle facing `outward` (its winding is fixed to match); a zero vector keeps
    // the given winding.
    void addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub,
                     glm::vec2 uc, glm::vec3 outward = glm::vec3(0));
    // Quad a-b-c-d in order around its edge.
    void addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward,
                 glm::vec2 uvScale = glm::vec2(1));
    void clear() { vertices.clear(), colors.clear(), changed(); }
    // Gives the vertices added since the colours were last set (all, the first time) `color`.
    void paintNew(glm::vec4 color);
    // Call after editing `vertices` so the GPU copy is refreshed.
    void changed() { ++version_; }

    std::size_t triangleCount() const { return vertices.size() / 3; }
    std::uint64_t serial() const { return serial_; }
    unsigned version() const { return version_; }
    // Worked out once per version (the renderer asks every frame).
    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;

    // Centred at the origin.
    static std::shared_ptr<Mesh> box(glm::vec3 size);
    // A ramp: full height at +z, zero at -z, along the z extent.
    static std::shared_ptr<Mesh> wedge(glm::vec3 size);
    // Axis along y, `size` x/z the diameters, y the height.
    static std::shared_ptr<Mesh> cylinder(glm::vec3 size, int segments);
    // In the x-z plane facing up; UVs span 0..1.
    static std::shared_ptr<Mesh> plane(glm::vec2 size, int subdivisions = 1);

private:
    void updateBounds() const;
    std::uint64_t serial_;
    unsigned version_ = 0;
    mutable unsigned boundsVersion_ = ~0u;
    mutable glm::vec3 boundsMin_{0}, boundsMax_{0};
};

}  // namespace qv
