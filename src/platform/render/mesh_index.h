#pragma once
// A triangle list as an index buffer over its distinct vertices. Flat-shaded meshes repeat
// every corner a face shares with its neighbour on the same plane (two of a quad's six), so the
// GPU shades each such corner once. A vertex is shared only when position and UV are the same
// and the normals agree to 1/65536 (faces of one plane differ in the last bits), so the
// picture does not change.
#include <cstdint>
#include <vector>

#include "platform/render/mesh.h"

namespace qv {

struct IndexedVertices {
    std::vector<MeshVertex> vertices;    // distinct, in order of first use
    std::vector<glm::vec4> colors;       // theirs, when the list came with colours
    std::vector<std::uint32_t> indices;  // three per triangle, in the list's order
};

// `colors` is empty or one per vertex of the list; corners of different colours stay apart.
IndexedVertices indexVertices(const std::vector<MeshVertex>& triangleList,
                              const std::vector<glm::vec4>& colors = {});

}  // namespace qv
