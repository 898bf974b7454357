#pragma once
// The level catalogue: twenty levels played on eight scenes. A level is the pair (scene, level
// number); the scene loader picks the scene from here, the level controller the terrain texture
// set and sky material, and the course builder the props that go with the texture set, so all
// three read this one table. The names below are written nowhere else.
#include <span>
#include <string_view>

namespace qv {

inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 20;

// A terrain texture set: the level controller's field that holds it and the course builder's
// prop theme (trees, buildings, rocks, cacti, snow-capped pines) that goes with it.
struct TerrainTheme {
    std::string_view textureSet;
    std::string_view props;
};

namespace terrain {
inline constexpr TerrainTheme kGrass{"GrassTextureForTerrain", "grass"};
inline constexpr TerrainTheme kCity{"CityTextureForTerrain", "city"};
inline constexpr TerrainTheme kMountain{"mountaintextureforTerrain", "mountain"};
inline constexpr TerrainTheme kDesert{"DessertTextureForTerrain", "desert"};
inline constexpr TerrainTheme kSnow{"SnowTextureForTerrain", "snow"};
}  // namespace terrain

// The level controller's fields holding the sky materials.
namespace sky {
inline constexpr std::string_view kMeadows = "meadowsskybox";
inline constexpr std::string_view kGround1 = "groundskybox1";
inline constexpr std::string_view kMountain = "mountainskybox";
inline constexpr std::string_view kDesert = "desertskybox";
inline constexpr std::string_view kSnow1 = "snowskybox1";
inline constexpr std::string_view kDesert1 = "desertskybox1";
inline constexpr std::string_view kSnow2 = "snowskybox2";
inline constexpr std::string_view kTree = "treeskybox";
inline constexpr std::string_view kRainy = "rainyskybox";
}  // namespace sky

struct LevelEntry {
    int level;
    std::string_view scene;       // "scene1" .. "scene8"
    std::string_view textureSet;  // the level controller's field holding the terrain textures
    std::string_view sky;         // the level controller's field holding the sky material
    std::string_view props;       // the course builder's prop theme for the texture set
};

// All twenty rows, in level order.
std::span<const LevelEntry> levelCatalogue();
// The row of a level number, or null outside 1..20.
const LevelEntry* levelEntry(int level);

// The five terrain texture sets and nine sky materials the table names, in a fixed order.
std::span<const std::string_view> terrainTextureSetNames();
std::span<const std::string_view> skyMaterialNames();

}  // namespace qv
