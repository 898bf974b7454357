#include "platform/render/mesh_index.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace qv {

namespace {

// Position, normal and UV (the eight floats of a MeshVertex), then the colour.
struct VertexBits {
    std::uint32_t w[12];
    bool operator==(const VertexBits& o) const { return std::memcmp(w, o.w, sizeof w) == 0; }
};
static_assert(sizeof(MeshVertex) == 8 * sizeof(std::uint32_t));

struct VertexBitsHash {
    std::size_t operator()(const VertexBits& v) const {
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the words
        for (std::uint32_t x : v.w) h = (h ^ x) * 1099511628211ull;
        return std::size_t(h);
    }
};

}  // namespace

namespace {

std::uint32_t bitsOf(float f) {
    if (f == 0.0f) f = 0.0f;  // -0 and +0 are one value
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Two faces of one plane get normals that differ in the last bits (each is the normalised cross
// product of its own edges): normals are compared to 1/65536, far below what a pixel shows.
std::uint32_t normalKey(float f) {
    return std::uint32_t(std::int32_t(std::lround(double(f) * 65536.0)));
}

}  // namespace

IndexedVertices indexVertices(const std::vector<MeshVertex>& list,
                              const std::vector<glm::vec4>& colors) {
    IndexedVertices out;
    const bool coloured = !colors.empty() && colors.size() == list.size();
    out.indices.reserve(list.size());
    out.vertices.reserve(list.size() / 2);
    if (coloured) out.colors.reserve(list.size() / 2);
    std::unordered_map<VertexBits, std::uint32_t, VertexBitsHash> seen;
    seen.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MeshVertex& v = list[i];
        const glm::vec4 c = coloured ? colors[i] : glm::vec4(1);
        const VertexBits bits{{bitsOf(v.position.x), bitsOf(v.position.y), bitsOf(v.position.z),
                               normalKey(v.normal.x), normalKey(v.normal.y), normalKey(v.normal.z),
                               bitsOf(v.uv.x), bitsOf(v.uv.y), bitsOf(c.r), bitsOf(c.g),
                               bitsOf(c.b), bitsOf(c.a)}};
        auto [it, added] = seen.try_emplace(bits, std::uint32_t(out.vertices.size()));
        if (added) {
            out.vertices.push_back(v);
            if (coloured) out.colors.push_back(c);
        }
        out.indices.push_back(it->second);
    }
    return out;
}

}  // namespace qv
