/*
 * Turns a MeshFilter's shape settings into a mesh on demand, and chooses between a MeshRenderer's
 * own material and the shared one.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/log.h"

namespace qv {

void MeshFilter::describe(ClassInfo<MeshFilter>& c) {
    c.field("shape", &MeshFilter::shape)
        .field("size", &MeshFilter::size)
        .field("segments", &MeshFilter::segments);
}

// Rebuilds only when a setting differs from the last build; a custom mesh bypasses the settings.
// The result is null for an empty shape.
const std::shared_ptr<Mesh>& MeshFilter::mesh() {
    if (custom_) return mesh_;
    if (mesh_ && shape == builtShape_ && size == builtSize_ && segments == builtSegments_)
        return mesh_;
    builtShape_ = shape;
    builtSize_ = size;
    builtSegments_ = segments;
    mesh_.reset();
    if (shape.empty()) return mesh_;
    if (shape == "box")
        mesh_ = Mesh::box(size);
    else if (shape == "wedge" || shape == "ramp")
        mesh_ = Mesh::wedge(size);
    else if (shape == "cylinder")
        mesh_ = Mesh::cylinder(size, segments);
    else if (shape == "plane")
        mesh_ = Mesh::plane({size.x, size.z}, segments);
    else {
        log::errorf("MeshFilter on '{}': unknown shape '{}'", gameObject().name(), shape);
        // With no mesh cached, a name left in place would be tried and logged again on every call.
        shape.clear();
        builtShape_.clear();
    }
    return mesh_;
}

void MeshRenderer::describe(ClassInfo<MeshRenderer>& c) {
    c.field("material", &MeshRenderer::sharedMaterial).field("color", &MeshRenderer::color);
}

// The first call copies the shared material, so later changes to that one no longer reach this
// object.
Material& MeshRenderer::material() {
    if (!instance_)
        instance_ = sharedMaterial ? std::make_unique<Material>(*sharedMaterial)
                                   : std::make_unique<Material>();
    return *instance_;
}

// Makes no copy, and is null when neither material is set.
const Material* MeshRenderer::drawnMaterial() const {
    return instance_ ? instance_.get() : sharedMaterial.get();
}

}  // namespace qv
