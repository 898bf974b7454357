/*
 * Builds the level table at compile time and hands out read-only views of it. The spans and
 * pointers refer to static storage, so callers may keep them for the whole run.
 */
#include "game_data/level_catalogue.h"

#include <array>

namespace qv {

namespace {

// Listed separately from kLevels: a theme newly used in the table has to be added here, and the
// array size raised.
constexpr std::array<std::string_view, 5> kTextureSets{
    terrain::kGrass.textureSet, terrain::kCity.textureSet, terrain::kMountain.textureSet,
    terrain::kDesert.textureSet, terrain::kSnow.textureSet};
constexpr std::array<std::string_view, 9> kSkies{sky::kMeadows, sky::kGround1, sky::kMountain,
                                                 sky::kDesert,  sky::kSnow1,   sky::kDesert1,
                                                 sky::kSnow2,   sky::kTree,    sky::kRainy};

// Takes the theme as a whole so that textures and props cannot disagree: kSnow gives
// "SnowTextureForTerrain" together with "snow".
constexpr LevelEntry row(int level, std::string_view scene, const TerrainTheme& terrain,
                         std::string_view sky) {
    return {level, scene, terrain.textureSet, sky, terrain.props};
}

using namespace terrain;

// levelEntry() finds a row by position and does not check its level field, so level k must stay at
// index k - 1. Scenes repeat under other themes: "scene6" serves levels 6, 9, 14 and 18.
constexpr std::array<LevelEntry, 20> kLevels{{
    row(1, "scene1", kGrass, sky::kMeadows),      row(2, "scene2", kGrass, sky::kMeadows),
    row(3, "scene3", kCity, sky::kGround1),       row(4, "scene4", kCity, sky::kGround1),
    row(5, "scene5", kMountain, sky::kMountain),  row(6, "scene6", kMountain, sky::kMountain),
    row(7, "scene7", kDesert, sky::kDesert),      row(8, "scene8", kDesert, sky::kDesert),
    row(9, "scene6", kSnow, sky::kSnow1),         row(10, "scene5", kSnow, sky::kSnow1),
    row(11, "scene4", kDesert, sky::kDesert1),    row(12, "scene3", kDesert, sky::kDesert1),
    row(13, "scene2", kSnow, sky::kSnow2),        row(14, "scene6", kGrass, sky::kTree),
    row(15, "scene7", kGrass, sky::kRainy),       row(16, "scene8", kCity, sky::kMeadows),
    row(17, "scene5", kCity, sky::kTree),         row(18, "scene6", kMountain, sky::kGround1),
    row(19, "scene7", kMountain, sky::kMountain), row(20, "scene8", kMountain, sky::kDesert1),
}};

}  // namespace

std::span<const LevelEntry> levelCatalogue() {
    return kLevels;
}

const LevelEntry* levelEntry(int level) {
    // Also turns away 0, the level loader's value at launch. Level 20 passes and maps to index 19.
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
