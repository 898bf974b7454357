// The levels played through the real binary, headless: the autodriven player's car wins, and
// with nobody driving it an opponent reaches the finish and the level fails. Level numbers pick
// their scene from the catalogue, as the loader would. A level played twice ends in the same
// state, byte for byte. A clean autodriven run earns at least the level's silver medal; the idle
// player finishes nothing and earns none.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/binary_run.h"
#include "game_data/course_info.h"
#include "game_data/level_catalogue.h"
#include "game_data/level_records.h"
#include "platform/core/assets.h"

namespace qv {
namespace {

using namespace e2e;

struct Outcome {
    bool complete = false, failed = false;
    double time = 0;
    std::string analytics;
    std::string dump;  // the state dump as written
    Json store;        // the saved store at the end
    std::string failReason;
};

// The medal the level's best time in the saved store earns.
Medal medalInStore(const Json& store, int level) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    const CourseInfo* course = courseInfo(level);
    EXPECT_TRUE(course && course->medals) << "level " << level << " has no medal times";
    const std::int32_t best = store.value(keys::bestTime(level), 0);
    return medalFor(best, course ? course->medals : std::nullopt);
}

Outcome play(int level, bool autodrive) {
    const fs::path dir =
        freshDir("play-" + std::to_string(level) + "-" + std::to_string(autodrive));
    const std::string scene(levelEntry(level)->scene);
    const std::string args =
        "--headless --scene " + scene + " --level " + std::to_string(level) +
        (autodrive ? " --autodrive" : "") + " --seconds " + std::to_string(autodrive ? 150 : 220) +
        " --until-outcome --data-dir " + quoted(dir.string()) + " --assets " +
        quoted(QV_SOURCE_ASSETS) + " --dump " + quoted((dir / "dump.json").string());
    const BinaryRun r = runBinary(dir, args, {.mergeOutput = true});
    EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    Outcome o;
    if (!fs::exists(dir / "dump.json")) return o;
    o.dump = readText(dir / "dump.json");
    const Json d = Json::parse(o.dump);
    for (const Json& obj : d["objects"]) {
        if (obj["path"] == "panels/completepanel") o.complete = obj["active"].get<bool>();
        if (obj["path"] == "panels/failpanel") o.failed = obj["active"].get<bool>();
        if (obj["path"] == "panels/failpanel/box/failReason") o.failReason = obj.value("text", "");
    }
    o.time = d["time"].get<double>();
    o.store = d["store"];
    o.analytics = readText(dir / "analytics.jsonl");
    fs::remove_all(dir);
    return o;
}

// The first level played on each of the eight scenes.
std::vector<int> firstLevelOfEachScene() {
    std::vector<int> levels;
    std::set<std::string_view> seen;
    for (const LevelEntry& e : levelCatalogue())
        if (seen.insert(e.scene).second) levels.push_back(e.level);
    return levels;
}

// The normal build plays every level with the autodrive and the first level of each scene with
// nobody driving. Under the sanitizers a run costs many times as much, so there the autodrive
// plays one level per scene and the idle player two of them.
std::vector<int> autodrivenLevels() {
#ifdef QV_SANITIZED
    return firstLevelOfEachScene();
#else
    std::vector<int> all;
    for (int level = kFirstLevel; level <= kLastLevel; ++level) all.push_back(level);
    return all;
#endif
}

std::vector<int> idleLevels() {
#ifdef QV_SANITIZED
    return {1, 8};
#else
    return firstLevelOfEachScene();
#endif
}

std::string levelName(const ::testing::TestParamInfo<int>& info) {
    return "level" + std::to_string(info.param);
}

class Playthrough : public ::testing::TestWithParam<int> {};

TEST_P(Playthrough, AutodrivenPlayerWins) {
    const Outcome o = play(GetParam(), true);
    EXPECT_TRUE(o.complete) << "level " << GetParam() << " not completed by " << o.time << " s";
    EXPECT_FALSE(o.failed) << "an opponent reached the finish first";
    EXPECT_NE(o.analytics.find("\"level_complete\",\"params\":{\"level_index\":" +
                               std::to_string(GetParam()) + "}"),
              std::string::npos)
        << o.analytics;
    EXPECT_EQ(o.store.value(keys::finishes(GetParam()), 0), 1) << o.store;
    EXPECT_GE(medalInStore(o.store, GetParam()), Medal::Silver)
        << "a clean run of " << o.store.value(keys::bestTime(GetParam()), 0)
        << " ms; the medal times want re-measuring";
}

INSTANTIATE_TEST_SUITE_P(Levels, Playthrough, ::testing::ValuesIn(autodrivenLevels()), levelName);

class IdlePlayer : public ::testing::TestWithParam<int> {};

TEST_P(IdlePlayer, OpponentsWinAndTheLevelFails) {
    const Outcome o = play(GetParam(), false);
    EXPECT_TRUE(o.failed) << "level " << GetParam() << " did not fail by " << o.time << " s";
    EXPECT_FALSE(o.complete);
    EXPECT_FALSE(o.store.contains(keys::bestTime(GetParam()))) << o.store;
    EXPECT_EQ(medalInStore(o.store, GetParam()), Medal::None);
    // The fail panel names the opponent and the player's distance to go: all of the course.
    int opponent = 0, metres = 0;
    ASSERT_EQ(std::sscanf(o.failReason.c_str(), "OPPONENT %d FINISHED FIRST: YOU WERE %d M", &opponent,
                          &metres),
              2)
        << o.failReason;
    EXPECT_TRUE(opponent >= 1 && opponent <= 4) << o.failReason;
    EXPECT_GT(metres, 1000) << "a car left at the start is most of a course behind";
}

INSTANTIATE_TEST_SUITE_P(Levels, IdlePlayer, ::testing::ValuesIn(idleLevels()), levelName);

// Where two texts first differ, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const std::size_t from = i < 200 ? 0 : i - 200;
    return "at byte " + std::to_string(i) + ":\n--- first run\n" + a.substr(from, 400) +
           "\n--- second run\n" + b.substr(from, 400);
}

// Nothing in a headless run may depend on the clock, on addresses or on memory left unset:
// the same level played twice ends with the same dump. Level 1 crosses boost, slow-motion and
// rear-camera zones on the way.
TEST(Determinism, TheSameLevelPlayedTwiceEndsInTheSameState) {
    const Outcome first = play(1, true);
    const Outcome second = play(1, true);
    ASSERT_TRUE(first.complete) << "the run must get somewhere to compare";
    EXPECT_TRUE(first.dump == second.dump) << firstDifference(first.dump, second.dump);
}

}  // namespace
}  // namespace qv
