#include "platform/render/terrain_lod.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/physics/terrain.h"

namespace qv {

namespace {

struct Grid {
    const Terrain& t;
    int n;
    float dx, dz;
    float at(int i, int j) const {
        i = std::clamp(i, 0, n - 1);
        j = std::clamp(j, 0, n - 1);
        return t.heights[std::size_t(j) * n + i];
    }
    glm::vec3 point(int i, int j) const {
        i = std::clamp(i, 0, n - 1);
        j = std::clamp(j, 0, n - 1);
        return {i * dx, at(i, j), j * dz};
    }
};

float smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float patchNoise(float x, float z) {
    // Two crossed sine waves: smooth broad patches without a table.
    return 0.5f + 0.25f * std::sin(x * 0.11f + std::sin(z * 0.07f) * 2.0f) +
           0.25f * std::sin(z * 0.13f + std::sin(x * 0.05f) * 2.5f);
}

void pushTriangle(std::vector<TerrainVertex>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c,
                  float minH, float rangeH) {
    glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-20f) return;
    if (n.y < 0) {
        std::swap(b, c);
        n = -n;
    }
    n = glm::normalize(n);
    const glm::vec3 centre = (a + b + c) / 3.0f;
    const glm::vec4 w = terrainLayerWeights(centre, n, (centre.y - minH) / rangeH);
    for (const glm::vec3& p : {a, b, c}) out.push_back({p, n, w});
}

void pushSkirtQuad(std::vector<TerrainVertex>& out, glm::vec3 a, glm::vec3 b, float depth,
                   glm::vec3 outward, glm::vec4 w) {
    const glm::vec3 a2 = a - glm::vec3(0, depth, 0), b2 = b - glm::vec3(0, depth, 0);
    glm::vec3 p[6] = {a, b, b2, a, b2, a2};
    for (int k = 0; k < 6; k += 3)
        if (glm::dot(glm::cross(p[k + 1] - p[k], p[k + 2] - p[k]), outward) < 0)
            std::swap(p[k + 1], p[k + 2]);
    for (auto& q : p) out.push_back({q, outward, w});
}

}  // namespace

glm::vec4 terrainLayerWeights(glm::vec3 p, glm::vec3 n, float heightFraction) {
    const float slope = 1.0f - n.y;
    return {0.0f, smooth(0.12f, 0.30f, slope), smooth(0.62f, 0.75f, patchNoise(p.x, p.z)),
            smooth(0.72f, 0.90f, heightFraction)};
}

bool TerrainLod::update(const Terrain& t) {
    const int n = t.resolution;
    if (n < 2 || t.heights.size() != std::size_t(n) * n) {
        const bool had = !patches_.empty();
        patches_.clear();
        fingerprint_ = 0;
        return had;
    }
    std::size_t fp = std::hash<int>()(n) ^ std::hash<float>()(t.size.x) * 31 ^
                     std::hash<float>()(t.size.z) * 131;
    for (float h : t.heights) fp = fp * 1099511628211ull ^ std::hash<float>()(h);
    if (fp == fingerprint_ && !patches_.empty()) return false;
    fingerprint_ = fp;
    patches_.clear();

    const Grid g{t, n, t.size.x / float(n - 1), t.size.z / float(n - 1)};
    const auto [lowest, highest] = std::minmax_element(t.heights.begin(), t.heights.end());
    const float minH = *lowest, rangeH = std::max(1e-3f, *highest - minH);
    const int cells = n - 1;
    for (int pj = 0; pj < cells; pj += kPatchCells)
        for (int pi = 0; pi < cells; pi += kPatchCells) {
            TerrainPatch patch;
            const int ci = std::min(kPatchCells, cells - pi),
                      cj = std::min(kPatchCells, cells - pj);
            float lo = g.at(pi, pj), hi = lo;
            for (int j = 0; j <= cj; ++j)
                for (int i = 0; i <= ci; ++i) {
                    lo = std::min(lo, g.at(pi + i, pj + j));
                    hi = std::max(hi, g.at(pi + i, pj + j));
                }
            patch.boundsMin = {pi * g.dx, lo, pj * g.dz};
            patch.boundsMax = {(pi + ci) * g.dx, hi, (pj + cj) * g.dz};
            for (int step = 1; step <= kPatchCells; step *= 2) {
                TerrainPatchLevel lvl;
                lvl.step = step;
                // Error: fine samples against the coarse cell they fall in (bilinear).
                for (int j = 0; j <= cj; ++j)
                    for (int i = 0; i <= ci; ++i) {
                        const int i0 = (i / step) * step, j0 = (j / step) * step;
                        const int i1 = std::min(i0 + step, ci), j1 = std::min(j0 + step, cj);
                        const float fx = i1 > i0 ? float(i - i0) / (i1 - i0) : 0;
                        const float fz = j1 > j0 ? float(j - j0) / (j1 - j0) : 0;
                        const float a = g.at(pi + i0, pj + j0), b = g.at(pi + i1, pj + j0);
                        const float c = g.at(pi + i0, pj + j1), d = g.at(pi + i1, pj + j1);
                        const float h = (a + (b - a) * fx) * (1 - fz) + (c + (d - c) * fx) * fz;
                        lvl.error = std::max(lvl.error, std::abs(h - g.at(pi + i, pj + j)));
                    }
                std::vector<int> xs, zs;
                for (int i = 0; i < ci; i += step) xs.push_back(pi + i);
                xs.push_back(pi + ci);
                for (int j = 0; j < cj; j += step) zs.push_back(pj + j);
                zs.push_back(pj + cj);
                for (std::size_t b = 0; b + 1 < zs.size(); ++b)
                    for (std::size_t a = 0; a + 1 < xs.size(); ++a) {
                        const glm::vec3 p00 = g.point(xs[a], zs[b]),
                                        p10 = g.point(xs[a + 1], zs[b]);
                        const glm::vec3 p01 = g.point(xs[a], zs[b + 1]);
                        const glm::vec3 p11 = g.point(xs[a + 1], zs[b + 1]);
                        pushTriangle(lvl.vertices, p00, p10, p11, minH, rangeH);
                        pushTriangle(lvl.vertices, p00, p11, p01, minH, rangeH);
                    }
                const float depth = lvl.error + (hi - lo) * 0.05f + 0.5f;
                const glm::vec4 w(0);
                for (std::size_t a = 0; a + 1 < xs.size(); ++a) {
                    pushSkirtQuad(lvl.vertices, g.point(xs[a], zs.front()),
                                  g.point(xs[a + 1], zs.front()), depth, {0, 0, -1}, w);
                    pushSkirtQuad(lvl.vertices, g.point(xs[a], zs.back()),
                                  g.point(xs[a + 1], zs.back()), depth, {0, 0, 1}, w);
                }
                for (std::size_t b = 0; b + 1 < zs.size(); ++b) {
                    pushSkirtQuad(lvl.vertices, g.point(xs.front(), zs[b]),
                                  g.point(xs.front(), zs[b + 1]), depth, {-1, 0, 0}, w);
                    pushSkirtQuad(lvl.vertices, g.point(xs.back(), zs[b]),
                                  g.point(xs.back(), zs[b + 1]), depth, {1, 0, 0}, w);
                }
                patch.levels.push_back(std::move(lvl));
                if (step >= ci && step >= cj) break;  // one quad already spans the patch
            }
            patches_.push_back(std::move(patch));
        }
    return true;
}

int TerrainLod::chooseLevel(const TerrainPatch& patch, glm::vec3 eye, float fovY,
                            int viewportHeight, float pixelError) {
    const glm::vec3 nearest = glm::clamp(eye, patch.boundsMin, patch.boundsMax);
    const float dist = std::max(0.1f, glm::length(eye - nearest));
    const float pixelsPerMetre =
        float(viewportHeight) / (2.0f * std::tan(glm::radians(fovY) * 0.5f)) / dist;
    int chosen = 0;
    for (int l = 0; l < int(patch.levels.size()); ++l)
        if (patch.levels[l].error * pixelsPerMetre <= std::max(0.0f, pixelError))
            chosen = l;
        else
            break;
    return chosen;
}

}  // namespace qv
