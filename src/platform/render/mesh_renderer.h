#pragma once
// MeshFilter holds the shape (a procedural primitive from scene data, or a mesh built by code);
// MeshRenderer draws it with a material. material() gives this renderer its own copy on first
// use, so scrolling one object's texture leaves the shared material alone; sharedMaterial is
// the asset itself.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace qv {

class MeshFilter : public Component {
public:
    std::string shape = "box";  // box, wedge, cylinder, plane, or "" for a mesh set by code
    glm::vec3 size{1.0f};
    int segments = 12;  // cylinder sides, plane subdivisions

    static void describe(ClassInfo<MeshFilter>& c);
    // The primitive for shape/size/segments, rebuilt when they change; a mesh set by code wins
    // until setMesh(nullptr). Null when there is nothing to draw.
    const std::shared_ptr<Mesh>& mesh();
    void setMesh(std::shared_ptr<Mesh> m) {
        mesh_ = std::move(m);
        custom_ = mesh_ != nullptr;
    }

    // Less detail far away, set by code: from `from` metres off (to the nearest point of the
    // mesh's bounds) the renderer draws only the first `triangles` triangles of `mesh`, or of
    // the filter's own mesh when that is null; none at 0. A mesh laid out coarse parts first so
    // drops what would be thinner than a pixel there; a stand-in mesh lies within its bounds.
    // The distances hold for a view 720 pixels tall at 60 degrees; a view with fewer pixels
    // per degree reaches them sooner. Nearest first; kMaxLods at most are used.
    struct Lod {
        float from = 0;
        std::size_t triangles = 0;
        std::shared_ptr<Mesh> mesh;
    };
    static constexpr std::size_t kMaxLods = 2;
    std::vector<Lod> lods;

private:
    std::shared_ptr<Mesh> mesh_;
    bool custom_ = false;
    std::string builtShape_;
    glm::vec3 builtSize_{0};
    int builtSegments_ = 0;
};

class MeshRenderer : public Component {
public:
    Asset<Material> sharedMaterial;
    glm::vec4 color{1.0f};  // multiplies the material colour: one material, many car paints

    static void describe(ClassInfo<MeshRenderer>& c);
    Material& material();
    // The material drawn: the renderer's own copy once material() was used, else the shared one.
    const Material* drawnMaterial() const;
    // The MeshFilter on the same object (the first one), or null.
    MeshFilter* filter() const { return filter_.get(*this); }

private:
    std::unique_ptr<Material> instance_;
    SiblingComponent<MeshFilter> filter_;
};

}  // namespace qv
