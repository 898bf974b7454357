/*
 * Builds triangle lists for basic solids and flat grids. The shape functions work out corners and
 * hand them to addTriangle, directly or through addQuad, which settles the winding and appends
 * three unshared vertices with one flat normal. Bounds are worked out on demand and kept until the
 * mesh's version moves on.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace qv {

namespace {
// Atomic, so meshes constructed on different threads still draw different serials.
std::atomic<std::uint64_t> nextSerial{1};
}

Mesh::Mesh() : serial_(nextSerial++) {}

// `outward` only picks the side the triangle faces, so its sign against the normal matters and its
// length doesn't. A skipped triangle adds no vertices.
void Mesh::addTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub,
                       glm::vec2 uc, glm::vec3 outward) {
    // The cross product's length is twice the area, and its direction follows the winding.
    glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-20f) return;  // degenerate: nothing to draw
    // Corners (0,0,0), (1,0,0), (0,0,1) give n = (0,-1,0); with outward +y the dot is -1, so b and
    // c trade places. Their UVs must move with them or the texture would shear.
    if (glm::dot(n, outward) < 0) {
        std::swap(b, c);
        std::swap(ub, uc);
        n = -n;
    }
    n = glm::normalize(n);
    vertices.push_back({a, n, ua});
    vertices.push_back({b, n, ub});
    vertices.push_back({c, n, uc});
    changed();
}

// Corners must run around the edge, since the quad is split along a-c.
void Mesh::addQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward,
                   glm::vec2 s) {
    addTriangle(a, b, c, {0, 0}, {s.x, 0}, {s.x, s.y}, outward);
    addTriangle(a, c, d, {0, 0}, {s.x, s.y}, {0, s.y}, outward);
}

// Only vertices without a colour yet get this one: with 6 colours and 12 vertices, entries 6 to 11
// are filled. Call it after adding each part, before the next.
void Mesh::paintNew(glm::vec4 color) {
    colors.resize(vertices.size(), color);
    changed();
}

void Mesh::updateBounds() const {
    if (boundsVersion_ == version_) return;
    boundsVersion_ = version_;
    boundsMin_ = boundsMax_ = glm::vec3(0);
    if (vertices.empty()) return;
    // Starting from a real vertex keeps the origin out of the box unless the mesh reaches it.
    boundsMin_ = boundsMax_ = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin_ = glm::min(boundsMin_, v.position);
        boundsMax_ = glm::max(boundsMax_, v.position);
    }
}

glm::vec3 Mesh::boundsMin() const {
    updateBounds();
    return boundsMin_;
}

glm::vec3 Mesh::boundsMax() const {
    updateBounds();
    return boundsMax_;
}

std::shared_ptr<Mesh> Mesh::box(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float sgn : {-1.0f, 1.0f}) {
            // For size (2,4,6) and the +x face, c is (1,0,0), du (0,2,0) and dv (0,0,3), so UVs
            // run to (4,6).
            const glm::vec3 n = axes[a] * sgn;
            const glm::vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            const glm::vec3 c = n * h;
            const glm::vec3 du = u * h, dv = v * h;
            const float su = glm::dot(glm::abs(u), size), sv = glm::dot(glm::abs(v), size);
            m->addQuad(c - du - dv, c + du - dv, c + du + dv, c - du + dv, n, {su, sv});
        }
    return m;
}

std::shared_ptr<Mesh> Mesh::wedge(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    const glm::vec3 h = size * 0.5f;
    // Bottom face at y=-h, back (tall) face at z=+h, sloped top from (-z, -y) up to (+z, +y).
    const glm::vec3 b0(-h.x, -h.y, -h.z), b1(h.x, -h.y, -h.z), b2(h.x, -h.y, h.z),
        b3(-h.x, -h.y, h.z), t2(h.x, h.y, h.z), t3(-h.x, h.y, h.z);
    m->addQuad(b0, b1, b2, b3, {0, -1, 0}, {size.x, size.z});
    m->addQuad(b3, b2, t2, t3, {0, 0, 1}, {size.x, size.y});
    // Perpendicular to the ramp's direction (0, size.y, size.z), pointing up and towards -z.
    const glm::vec3 slope = glm::normalize(glm::vec3(0, size.z, -size.y));
    m->addQuad(b0, b1, t2, t3, slope, {size.x, glm::length(glm::vec2(size.y, size.z))});
    m->addTriangle(b0, b3, t3, {0, 0}, {size.z, 0}, {size.z, size.y}, {-1, 0, 0});
    m->addTriangle(b1, b2, t2, {0, 0}, {size.z, 0}, {size.z, size.y}, {1, 0, 0});
    return m;
}

std::shared_ptr<Mesh> Mesh::cylinder(glm::vec3 size, int segments) {
    auto m = std::make_shared<Mesh>();
    // Two segments would put p0 and p1 opposite each other, leaving their sum no direction for
    // `out`.
    segments = std::clamp(segments, 3, 256);
    const float rx = size.x * 0.5f, rz = size.z * 0.5f, hy = size.y * 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * i / segments;
        const float a1 = glm::two_pi<float>() * (i + 1) / segments;
        const glm::vec3 p0(std::sin(a0) * rx, 0, std::cos(a0) * rz);
        const glm::vec3 p1(std::sin(a1) * rx, 0, std::cos(a1) * rz);
        const glm::vec3 up(0, hy, 0);
        const glm::vec3 out = glm::normalize(p0 + p1);
        const float u0 = float(i) / segments, u1 = float(i + 1) / segments;
        m->addTriangle(p0 - up, p1 - up, p1 + up, {u0, 0}, {u1, 0}, {u1, 1}, out);
        m->addTriangle(p0 - up, p1 + up, p0 + up, {u0, 0}, {u1, 1}, {u0, 1}, out);
        m->addTriangle(up, p0 + up, p1 + up, {0.5f, 0.5f}, {0, 0}, {1, 0}, {0, 1, 0});
        m->addTriangle(-up, p0 - up, p1 - up, {0.5f, 0.5f}, {0, 0}, {1, 0}, {0, -1, 0});
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::plane(glm::vec2 size, int subdivisions) {
    auto m = std::make_shared<Mesh>();
    const int n = std::clamp(subdivisions, 1, 256);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Neighbouring cells compute shared corners from the same integers, so no cracks open.
            // With size.x 10 and n 4, columns 0 and 1 lie at x = -5 and -2.5.
            auto at = [&](int a, int b) {
                return glm::vec3((float(a) / n - 0.5f) * size.x, 0, (float(b) / n - 0.5f) * size.y);
            };
            // UVs span 0 to 1 over the whole plane, whatever its size.
            auto uv = [&](int a, int b) { return glm::vec2(float(a) / n, float(b) / n); };
            m->addTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1), uv(i, j), uv(i + 1, j),
                           uv(i + 1, j + 1), {0, 1, 0});
            m->addTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1), uv(i, j), uv(i + 1, j + 1),
                           uv(i, j + 1), {0, 1, 0});
        }
    return m;
}

}  // namespace qv
