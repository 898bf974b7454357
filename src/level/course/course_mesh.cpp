/*
 * Turns a centre or base point and a few dimensions into quads and triangles appended to the
 * caller's mesh. Nothing here clears the mesh or keeps state between calls, so shapes pile up in
 * call order. The box is centred and can be rotated, the cone and cylinder stand upright on a base
 * point, and the rock spreads around its centre.
 */
#include "level/course/course_mesh.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace qv::meshgen {

// Visits both signs of each axis to make six faces. The other two axes follow cyclically, so the
// face on axis 1 is spanned by axes 2 and 0. Half extents place the corners, while full lengths
// set the texture extent at a quarter per unit: an 8 by 4 face passes 2 and 1.
void addBox(Mesh& m, const glm::vec3& c, const glm::vec3& size, const glm::quat& r) {
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 ax[3] = {r * glm::vec3(1, 0, 0), r * glm::vec3(0, 1, 0), r * glm::vec3(0, 0, 1)};
    const float ext[3] = {h.x, h.y, h.z};
    const float full[3] = {size.x, size.y, size.z};
    for (int a = 0; a < 3; ++a)
        for (float sgn : {-1.0f, 1.0f}) {
            const glm::vec3 n = ax[a] * sgn;
            const int ui = (a + 1) % 3, vi = (a + 2) % 3;
            const glm::vec3 fc = c + n * ext[a];
            const glm::vec3 du = ax[ui] * ext[ui], dv = ax[vi] * ext[vi];
            m.addQuad(fc - du - dv, fc + du - dv, fc + du + dv, fc - du + dv, n,
                      {full[ui] * 0.25f, full[vi] * 0.25f});
        }
}

void addCone(Mesh& m, const glm::vec3& base, float radius, float height, int segments) {
    const glm::vec3 apex = base + glm::vec3(0, height, 0);
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * i / segments;
        const float a1 = glm::two_pi<float>() * (i + 1) / segments;
        const glm::vec3 p0 = base + glm::vec3(std::sin(a0), 0, std::cos(a0)) * radius;
        const glm::vec3 p1 = base + glm::vec3(std::sin(a1), 0, std::cos(a1)) * radius;
        const glm::vec3 mid = (p0 + p1) * 0.5f - base;
        // The outward direction tilts up by 0.3 of the radius whatever the height, and is passed
        // unnormalised.
        m.addTriangle(p0, p1, apex, {0, 0}, {1, 0}, {0.5f, 1}, mid + glm::vec3(0, radius * 0.3f, 0));
        m.addTriangle(p0, p1, base, {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, -1, 0});
    }
}

void addCylinder(Mesh& m, const glm::vec3& base, float radius, float height, int segments) {
    const glm::vec3 top = base + glm::vec3(0, height, 0);
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * i / segments;
        // Same formula as the next segment's a0, so neighbouring sides share their corners
        // exactly.
        const float a1 = glm::two_pi<float>() * (i + 1) / segments;
        const glm::vec3 d0(std::sin(a0) * radius, 0, std::cos(a0) * radius);
        const glm::vec3 d1(std::sin(a1) * radius, 0, std::cos(a1) * radius);
        m.addQuad(base + d0, base + d1, top + d1, top + d0, (d0 + d1) * 0.5f, {1, height});
        m.addTriangle(top + d0, top + d1, top, {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, 1, 0});
        m.addTriangle(base + d0, base + d1, base, {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, -1, 0});
    }
}

void addRock(Mesh& m, const glm::vec3& c, float size, unsigned seed) {
    // Advances the by-value seed through a reference, so one seed repeats one rock and reordering
    // the corner lines below changes its shape. An amount of 0.5 gives factors from 0.75 to 1.25.
    auto jitter = [&seed](float amount) {
        seed = seed * 1664525u + 1013904223u;
        return 1.0f + amount * (float((seed >> 8) & 0xffff) / 65535.0f - 0.5f);
    };
    const glm::vec3 px = c + glm::vec3(size * jitter(0.5f), 0, 0);
    const glm::vec3 nx = c - glm::vec3(size * jitter(0.5f), 0, 0);
    const glm::vec3 pz = c + glm::vec3(0, 0, size * jitter(0.5f));
    const glm::vec3 nz = c - glm::vec3(0, 0, size * jitter(0.5f));
    const glm::vec3 py = c + glm::vec3(0, size * 0.7f * jitter(0.6f), 0);
    const glm::vec3 ny = c - glm::vec3(0, size * 0.3f, 0);
    const glm::vec3 ring[4] = {px, pz, nx, nz};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 a = ring[i], b = ring[(i + 1) % 4];
        m.addTriangle(a, b, py, {0, 0}, {1, 0}, {0.5f, 1}, (a + b) * 0.5f + py - 3.0f * c);
        m.addTriangle(a, b, ny, {0, 0}, {1, 0}, {0.5f, 1}, (a + b) * 0.5f + ny - 3.0f * c);
    }
}

}  // namespace qv::meshgen
