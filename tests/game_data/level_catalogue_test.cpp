/*
 * Pins down the table of twenty levels: its order, which scene each level plays in, and which
 * textures, sky and props dress it. The tests read it both as a whole through levelCatalogue() and
 * by number through levelEntry(), and check that the two agree. A change to a level's scene has to
 * be made in the expected map here too. The last test turns to the total score, which is read from
 * a key-value store, added to and written back without overflowing.
 */
#include "game_data/level_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

#include "game_data/saved_data.h"
#include "platform/core/kv_store.h"

namespace qv {
namespace {

TEST(LevelCatalogue, EveryLevelHasOneRowInOrder) {
    const auto rows = levelCatalogue();
    ASSERT_EQ(rows.size(), 20u);
    for (int n = kFirstLevel; n <= kLastLevel; ++n) {
        const LevelEntry* e = levelEntry(n);
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(e->level, n);
        // Compares addresses, not contents: the lookup must point into the same table that
        // levelCatalogue() shows. Level 1 is at index 0 and level 20 at index 19.
        EXPECT_EQ(e, &rows[static_cast<std::size_t>(n - 1)]);
    }
}

TEST(LevelCatalogue, NumbersOutsideOneToTwentyNameNoLevel) {
    // 0 and 21 lie just outside the range. The two extremes catch a lookup that does arithmetic on
    // the number before checking it, as min() - 1 would overflow.
    for (int n : {0, -1, 21, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(levelEntry(n), nullptr) << n;
}

TEST(LevelCatalogue, ReadByScene) {
    std::map<std::string_view, std::vector<int>> byScene;
    // Rows come in level order, so each scene's list rises, and the expected lists must be written
    // the same way.
    for (const LevelEntry& e : levelCatalogue()) byScene[e.scene].push_back(e.level);
    const std::map<std::string_view, std::vector<int>> expected{
        {"scene1", {1}},         {"scene2", {2, 13}},     {"scene3", {3, 12}},
        {"scene4", {4, 11}},     {"scene5", {5, 10, 17}}, {"scene6", {6, 9, 14, 18}},
        {"scene7", {7, 15, 19}}, {"scene8", {8, 16, 20}}};
    EXPECT_EQ(byScene, expected);
}

TEST(LevelCatalogue, UsesOnlyTheFiveSetsAndNineSkies) {
    const auto sets = terrainTextureSetNames();
    const auto skies = skyMaterialNames();
    std::set<std::string_view> usedSets, usedSkies;
    for (const LevelEntry& e : levelCatalogue()) {
        EXPECT_NE(std::find(sets.begin(), sets.end(), e.textureSet), sets.end()) << e.level;
        EXPECT_NE(std::find(skies.begin(), skies.end(), e.sky), skies.end()) << e.level;
        usedSets.insert(e.textureSet);
        usedSkies.insert(e.sky);
    }
    // The loop shows that no level uses an unknown name; these counts show that five different
    // sets and nine different skies are really in use.
    EXPECT_EQ(usedSets.size(), 5u);
    EXPECT_EQ(usedSkies.size(), 9u);
}

TEST(LevelCatalogue, PropsFollowTheTextureSet) {
    const std::map<std::string_view, std::string_view> props{
        {"GrassTextureForTerrain", "grass"},
        {"CityTextureForTerrain", "city"},
        {"mountaintextureforTerrain", "mountain"},
        {"DessertTextureForTerrain", "desert"},
        {"SnowTextureForTerrain", "snow"}};
    for (const LevelEntry& e : levelCatalogue()) {
        // Stops at an unknown set with the level's number, before at() would throw.
        ASSERT_TRUE(props.count(e.textureSet)) << e.level;
        EXPECT_EQ(e.props, props.at(e.textureSet)) << e.level;
    }
}

TEST(LevelCatalogue, SameSceneDressedDifferentlyByLevel) {
    EXPECT_EQ(levelEntry(6)->scene, levelEntry(9)->scene);
    EXPECT_EQ(levelEntry(6)->textureSet, "mountaintextureforTerrain");
    EXPECT_EQ(levelEntry(6)->sky, "mountainskybox");
    EXPECT_EQ(levelEntry(9)->textureSet, "SnowTextureForTerrain");
    EXPECT_EQ(levelEntry(9)->sky, "snowskybox1");
}

// The sum stops at the largest 32-bit value. From kMax - 5000, adding 5000 lands exactly on kMax;
// from kMax - 4999 it would be one too many and is held at kMax.
TEST(Score, AdditionReadsTheStoreAndSaturates) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t before;
        bool present;
        std::int32_t points;
        std::int32_t after;
    } cases[] = {
        {0, false, 5000, 5000},          {12000, true, 5000, 17000},
        {kMax - 4999, true, 5000, kMax}, {kMax - 5000, true, 5000, kMax},
        {kMax - 100, true, 1000, kMax},  {kMax, true, 5000, kMax},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        // Leaving the key unset checks that a missing score counts as 0, so 5000 points give 5000.
        if (c.present) store.setInt(keys::kScore, c.before);
        EXPECT_EQ(addToScore(store, c.points), c.after) << c.before;
        // The return value alone is not enough: the new total must also have been written to the
        // store.
        EXPECT_EQ(store.getInt(keys::kScore), c.after) << c.before;
    }
}

}  // namespace
}  // namespace qv
