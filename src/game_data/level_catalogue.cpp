#include "game_data/level_catalogue.h"

#include <array>

namespace qv {

namespace {

constexpr std::string_view kGrass = "GrassTextureForTerrain";
constexpr std::string_view kCity = "CityTextureForTerrain";
constexpr std::string_view kMountain = "mountaintextureforTerrain";
constexpr std::string_view kDessert = "DessertTextureForTerrain";
constexpr std::string_view kSnow = "SnowTextureForTerrain";

constexpr std::array<std::string_view, 5> kTextureSets{kGrass, kCity, kMountain, kDessert, kSnow};
constexpr std::array<std::string_view, 9> kSkies{"meadowsskybox", "groundskybox1", "mountainskybox",
                                                 "desertskybox",  "snowskybox1",   "desertskybox1",
                                                 "snowskybox2",   "treeskybox",    "rainyskybox"};

constexpr std::array<LevelEntry, 20> kLevels{{
    {1, "scene1", kGrass, "meadowsskybox"},      {2, "scene2", kGrass, "meadowsskybox"},
    {3, "scene3", kCity, "groundskybox1"},       {4, "scene4", kCity, "groundskybox1"},
    {5, "scene5", kMountain, "mountainskybox"},  {6, "scene6", kMountain, "mountainskybox"},
    {7, "scene7", kDessert, "desertskybox"},     {8, "scene8", kDessert, "desertskybox"},
    {9, "scene6", kSnow, "snowskybox1"},         {10, "scene5", kSnow, "snowskybox1"},
    {11, "scene4", kDessert, "desertskybox1"},   {12, "scene3", kDessert, "desertskybox1"},
    {13, "scene2", kSnow, "snowskybox2"},        {14, "scene6", kGrass, "treeskybox"},
    {15, "scene7", kGrass, "rainyskybox"},       {16, "scene8", kCity, "meadowsskybox"},
    {17, "scene5", kCity, "treeskybox"},         {18, "scene6", kMountain, "groundskybox1"},
    {19, "scene7", kMountain, "mountainskybox"}, {20, "scene8", kMountain, "desertskybox1"},
}};

}  // namespace

std::span<const LevelEntry> levelCatalogue() {
    return kLevels;
}

const LevelEntry* levelEntry(int level) {
    if (level < kFirstLevel || level > kLastLevel) return nullptr;
    return &kLevels[static_cast<std::size_t>(level - kFirstLevel)];
}

std::span<const std::string_view> terrainTextureSetNames() {
    return kTextureSets;
}
std::span<const std::string_view> skyMaterialNames() {
    return kSkies;
}

}  // namespace qv
