#pragma once
// Level of detail for terrain. The heightmap is cut into square patches; each patch has meshes
// at steps of 1, 2, 4, ... samples, and for each step the largest height error (metres) that
// the coarser mesh shows against the full heightmap. A patch is drawn at the coarsest step whose
// error, projected to the screen at the patch's distance, stays within the terrain's heightmap
// pixel error. Every level keeps the full-resolution border of its patch, so patches of
// different levels meet without cracks. Layer weights ride along in each vertex: see
// terrainLayerWeights(). A level's triangles are built when asked for (the renderer uploads them
// once and keeps no copy), so the levels never drawn cost nothing.
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/mesh.h"

namespace qv {

class Terrain;

struct TerrainVertex {
    glm::vec3 position;  // local to the terrain object
    glm::vec3 normal;
    glm::vec4 weights;  // blend weights of layers 1..3 in y, z, w (layer 0 is the base)
};

struct TerrainPatchLevel {
    int step = 1;
    float error = 0;  // metres
};

struct TerrainPatch {
    glm::vec3 boundsMin, boundsMax;         // local
    std::vector<TerrainPatchLevel> levels;  // finest first
    int firstColumn = 0, firstRow = 0;      // the heightmap cell it starts at
    int columns = 0, rows = 0;              // cells across
};

class TerrainLod {
public:
    // A patch is one draw: 32 cells keeps a course's 161-sample ground to 25 of them, where 16
    // made it 100 and the draws cost more than the finer choice of level saved.
    static constexpr int kPatchCells = 32;
    // The coarsest level takes every 16th sample: a patch as two triangles let the ground
    // between them rise over the road, from high above and in the small views.
    static constexpr int kCoarsestStep = 16;

    // Rebuilds from the terrain's heights; cheap when nothing changed. True when rebuilt.
    bool update(const Terrain& terrain);
    const std::vector<TerrainPatch>& patches() const { return patches_; }
    // One level of one patch as a triangle list with flat normals, from the heights of the last
    // update.
    std::vector<TerrainVertex> vertices(std::size_t patch, int level) const;

    // The level index for a patch seen from `eye` (local coordinates) by a camera with vertical
    // field of view `fovY` (degrees) in a viewport `viewportHeight` pixels tall.
    static int chooseLevel(const TerrainPatch& patch, glm::vec3 eye, float fovY, int viewportHeight,
                           float pixelError);

private:
    std::vector<TerrainPatch> patches_;
    std::size_t fingerprint_ = 0;
    std::vector<float> heights_;  // the terrain's, as of the last update
    int resolution_ = 0;
    float dx_ = 0, dz_ = 0, minH_ = 0, rangeH_ = 1;
};

// Layer blend rule (the terrain has no painted splat map): layer 0 covers everything, and each
// later layer is laid over the earlier ones, in list order: layer 1 on steep slopes, layer 2 in
// broad patches, layer 3 on the highest ground.
glm::vec4 terrainLayerWeights(glm::vec3 localPos, glm::vec3 normal, float heightFraction);

}  // namespace qv
