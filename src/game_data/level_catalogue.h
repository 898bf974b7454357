#pragma once
// The level catalogue: twenty levels played on eight scenes. A level is the pair (scene, level
// number); the scene loader picks the scene from here and the level controller picks the
// terrain texture set and sky material, so both read this one table.
#include <span>
#include <string_view>

namespace qv {

inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 20;

struct LevelEntry {
    int level;
    std::string_view scene;       // "scene1" .. "scene8"
    std::string_view textureSet;  // the level controller's field holding the terrain textures
    std::string_view sky;         // the level controller's field holding the sky material
};

// All twenty rows, in level order.
std::span<const LevelEntry> levelCatalogue();
// The row of a level number, or null outside 1..20.
const LevelEntry* levelEntry(int level);

// The five terrain texture sets and nine sky materials the table names, in a fixed order.
std::span<const std::string_view> terrainTextureSetNames();
std::span<const std::string_view> skyMaterialNames();

}  // namespace qv
