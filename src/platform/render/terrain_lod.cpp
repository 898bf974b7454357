/*
 * Cuts a terrain's height grid into patches, measures how far each coarser level strays from the
 * full grid, and builds triangles for one patch and level on request. update() must run first: it
 * copies the heights and fills the patches that vertices() reads. chooseLevel() keeps no state and
 * needs only a patch's bounds and errors. Positions start at 0 on the grid's first sample, so the
 * eye passed in must be in that same space.
 */
#include "platform/render/terrain_lod.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/physics/terrain.h"

namespace qv {

namespace {

// A view of n by n heights stored row by row: with n = 5, at(2, 3) reads heights[17]. It holds a
// reference, so the vector must outlive it. Indices outside the grid are clamped to the nearest
// edge sample.
struct Grid {
    const std::vector<float>& heights;
    int n;
    float dx, dz;
    float at(int i, int j) const {
        i = std::clamp(i, 0, n - 1);
        j = std::clamp(j, 0, n - 1);
        return heights[std::size_t(j) * n + i];
    }
    glm::vec3 point(int i, int j) const {
        i = std::clamp(i, 0, n - 1);
        j = std::clamp(j, 0, n - 1);
        return {i * dx, at(i, j), j * dz};
    }
};

// Needs a < b, since equal edges would divide by zero.
float smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The result stays within 0..1 and depends on position alone, so the pattern runs on across patch
// borders.
float patchNoise(float x, float z) {
    // Two crossed sine waves: smooth broad patches without a table.
    return 0.5f + 0.25f * std::sin(x * 0.11f + std::sin(z * 0.07f) * 2.0f) +
           0.25f * std::sin(z * 0.13f + std::sin(x * 0.05f) * 2.5f);
}

void pushTriangle(std::vector<TerrainVertex>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c,
                  float minH, float rangeH) {
    glm::vec3 n = glm::cross(b - a, c - a);
    // A triangle without area has no direction, and normalising its cross product would give NaN.
    if (glm::dot(n, n) < 1e-20f) return;
    // Terrain faces up, so callers may pass either winding. The corners (0,0), (1,0), (1,1) in
    // x-z, for one, give a downward normal and are swapped here.
    if (n.y < 0) {
        std::swap(b, c);
        n = -n;
    }
    n = glm::normalize(n);
    const glm::vec3 centre = (a + b + c) / 3.0f;
    // Weights are taken once at the centre, so a face has one flat mix of layers. minH and rangeH
    // span the whole terrain, not the patch, or height layers would jump at patch borders.
    const glm::vec4 w = terrainLayerWeights(centre, n, (centre.y - minH) / rangeH);
    for (const glm::vec3& p : {a, b, c}) out.push_back({p, n, w});
}

// One level of a patch. Interior cells are `step` samples wide; along the patch's border every
// sample is kept, so neighbouring patches always share the same border whatever their levels
// and no crack can open. A coarse cell touching the border is drawn as a fan from its centre
// through the border samples.
void buildLevel(const Grid& g, int pi, int pj, int ci, int cj, int step, float minH, float rangeH,
                std::vector<TerrainVertex>& out) {
    std::vector<int> xs, zs;
    for (int i = 0; i < ci; i += step) xs.push_back(i);
    // The far edge is added by itself because the patch size need not be a multiple of the step:
    // 10 cells at step 4 give 0, 4, 8, 10.
    xs.push_back(ci);
    for (int j = 0; j < cj; j += step) zs.push_back(j);
    zs.push_back(cj);
    auto P = [&](int i, int j) { return g.point(pi + i, pj + j); };
    for (std::size_t b = 0; b + 1 < zs.size(); ++b)
        for (std::size_t a = 0; a + 1 < xs.size(); ++a) {
            const int x0 = xs[a], x1 = xs[a + 1], z0 = zs[b], z1 = zs[b + 1];
            const bool border = x0 == 0 || z0 == 0 || x1 == ci || z1 == cj;
            // A border cell one sample wide both ways has no samples to add along its edges, so
            // two triangles do; at step 1 that holds for the whole patch.
            if (!border || (x1 - x0 == 1 && z1 - z0 == 1)) {
                pushTriangle(out, P(x0, z0), P(x1, z0), P(x1, z1), minH, rangeH);
                pushTriangle(out, P(x0, z0), P(x1, z1), P(x0, z1), minH, rangeH);
                continue;
            }
            // Walk the cell's edge: fine steps where it lies on the patch border.
            std::vector<glm::vec3> ring;
            // Sides on the patch border advance by one sample; the others jump to the next corner,
            // matching the single straight edge of the cell beside them.
            const int sx = z0 == 0 ? 1 : x1 - x0, ex = x1 == ci ? 1 : z1 - z0;
            const int nx = z1 == cj ? 1 : x1 - x0, wx = x0 == 0 ? 1 : z1 - z0;
            // Each loop leaves its end corner to the next one, so no point appears twice. A 4 by 4
            // cell in the patch's first corner, with two sides on the border, gives 4 + 1 + 1 + 4
            // = 10 points and as many triangles.
            for (int i = x0; i < x1; i += sx) ring.push_back(P(i, z0));
            for (int j = z0; j < z1; j += ex) ring.push_back(P(x1, j));
            for (int i = x1; i > x0; i -= nx) ring.push_back(P(i, z1));
            for (int j = z1; j > z0; j -= wx) ring.push_back(P(x0, j));
            glm::vec3 centre = P((x0 + x1) / 2, (z0 + z1) / 2);
            // The halved index rounds down: for a cell from 0 to 1 it would land on the edge.
            // Height comes from that sample, but x and z are moved to the true middle.
            centre.x = (P(x0, z0).x + P(x1, z0).x) * 0.5f;
            centre.z = (P(x0, z0).z + P(x0, z1).z) * 0.5f;
            for (std::size_t k = 0; k < ring.size(); ++k)
                pushTriangle(out, centre, ring[k], ring[(k + 1) % ring.size()], minH, rangeH);
        }
}

}  // namespace

glm::vec4 terrainLayerWeights(glm::vec3 p, glm::vec3 n, float heightFraction) {
    // `n` must be a unit vector. The slope weight starts at about 28 degrees and is full at about
    // 46. The weights are independent and need not add up to 1.
    const float slope = 1.0f - n.y;
    return {0.0f, smooth(0.12f, 0.30f, slope), smooth(0.62f, 0.75f, patchNoise(p.x, p.z)),
            smooth(0.72f, 0.90f, heightFraction)};
}

// Returns true when the patches changed, which includes losing them because the height data no
// longer fits the resolution.
bool TerrainLod::update(const Terrain& t) {
    const int n = t.resolution;
    if (n < 2 || t.heights.size() != std::size_t(n) * n) {
        const bool had = !patches_.empty();
        patches_.clear();
        heights_.clear();
        fingerprint_ = 0;
        return had;
    }
    std::size_t fp = std::hash<int>()(n) ^ std::hash<float>()(t.size.x) * 31 ^
                     std::hash<float>()(t.size.z) * 131;
    for (float h : t.heights) fp = fp * 1099511628211ull ^ std::hash<float>()(h);
    // The second test keeps a hash that happens to equal the cleared value 0 from passing for a
    // finished build.
    if (fp == fingerprint_ && !patches_.empty()) return false;
    fingerprint_ = fp;
    patches_.clear();
    // A copy, so vertices() keeps matching the measured errors if the terrain is edited before the
    // next update.
    heights_ = t.heights;
    resolution_ = n;
    dx_ = t.size.x / float(n - 1);
    dz_ = t.size.z / float(n - 1);

    const Grid g{heights_, n, dx_, dz_};
    const auto [lowest, highest] = std::minmax_element(heights_.begin(), heights_.end());
    minH_ = *lowest;
    // Flat ground would otherwise divide by zero when a height is turned into a fraction.
    rangeH_ = std::max(1e-3f, *highest - minH_);
    const int cells = n - 1;
    for (int pj = 0; pj < cells; pj += kPatchCells)
        for (int pi = 0; pi < cells; pi += kPatchCells) {
            TerrainPatch patch;
            const int ci = std::min(kPatchCells, cells - pi),
                      cj = std::min(kPatchCells, cells - pj);
            float lo = g.at(pi, pj), hi = lo;
            // The loops include the last row and column, which the neighbouring patch also holds
            // as its first.
            for (int j = 0; j <= cj; ++j)
                for (int i = 0; i <= ci; ++i) {
                    lo = std::min(lo, g.at(pi + i, pj + j));
                    hi = std::max(hi, g.at(pi + i, pj + j));
                }
            patch.firstColumn = pi;
            patch.firstRow = pj;
            patch.columns = ci;
            patch.rows = cj;
            patch.boundsMin = {pi * g.dx, lo, pj * g.dz};
            patch.boundsMax = {(pi + ci) * g.dx, hi, (pj + cj) * g.dz};
            for (int step = 1; step <= kCoarsestStep; step *= 2) {
                TerrainPatchLevel lvl;
                lvl.step = step;
                // Error: fine samples against the coarse cell they fall in (bilinear).
                for (int j = 0; j <= cj; ++j)
                    for (int i = 0; i <= ci; ++i) {
                        // At step 4 in a patch 10 cells wide, sample 9 falls between 8 and 10, so
                        // fx is 0.5. At step 1 each sample is its own corner, which makes the
                        // first level's error exactly 0.
                        const int i0 = (i / step) * step, j0 = (j / step) * step;
                        const int i1 = std::min(i0 + step, ci), j1 = std::min(j0 + step, cj);
                        const float fx = i1 > i0 ? float(i - i0) / (i1 - i0) : 0;
                        const float fz = j1 > j0 ? float(j - j0) / (j1 - j0) : 0;
                        const float a = g.at(pi + i0, pj + j0), b = g.at(pi + i1, pj + j0);
                        const float c = g.at(pi + i0, pj + j1), d = g.at(pi + i1, pj + j1);
                        const float h = (a + (b - a) * fx) * (1 - fz) + (c + (d - c) * fx) * fz;
                        lvl.error = std::max(lvl.error, std::abs(h - g.at(pi + i, pj + j)));
                    }
                patch.levels.push_back(lvl);
                if (step >= ci && step >= cj) break;  // one quad already spans the patch
            }
            patches_.push_back(std::move(patch));
        }
    return true;
}

std::vector<TerrainVertex> TerrainLod::vertices(std::size_t patch, int level) const {
    std::vector<TerrainVertex> out;
    // An unknown patch or level gives an empty list. Triangles are built anew on each call.
    if (patch >= patches_.size()) return out;
    const TerrainPatch& p = patches_[patch];
    if (level < 0 || level >= int(p.levels.size())) return out;
    const Grid g{heights_, resolution_, dx_, dz_};
    buildLevel(g, p.firstColumn, p.firstRow, p.columns, p.rows, p.levels[std::size_t(level)].step,
               minH_, rangeH_, out);
    return out;
}

int TerrainLod::chooseLevel(const TerrainPatch& patch, glm::vec3 eye, float fovY,
                            int viewportHeight, float pixelError) {
    const glm::vec3 nearest = glm::clamp(eye, patch.boundsMin, patch.boundsMax);
    // Inside the bounds the distance is 0; the floor of 0.1 avoids dividing by it.
    const float dist = std::max(0.1f, glm::length(eye - nearest));
    const float pixelsPerMetre =
        float(viewportHeight) / (2.0f * std::tan(glm::radians(fovY) * 0.5f)) / dist;
    // At 720 pixels and 60 degrees a metre covers about 6.2 pixels from 100 metres away, so an
    // error of 0.1 metres shows as 0.62. The search ends at the first level that is too coarse,
    // even if a later one would pass.
    int chosen = 0;
    for (int l = 0; l < int(patch.levels.size()); ++l)
        if (patch.levels[l].error * pixelsPerMetre <= std::max(0.0f, pixelError))
            chosen = l;
        else
            break;
    return chosen;
}

}  // namespace qv
