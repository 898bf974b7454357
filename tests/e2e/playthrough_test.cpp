// Every one of the twenty levels played through the real binary, headless: the autodriven
// player's car wins, and with nobody driving it an opponent reaches the finish and the level
// fails. Level numbers pick their scene from the catalogue, as the loader would.
#include <gtest/gtest.h>

#include <string>

#include "e2e/binary_run.h"
#include "game_data/level_catalogue.h"

namespace qv {
namespace {

using namespace e2e;

struct Outcome {
    bool complete = false, failed = false;
    double time = 0;
    std::string analytics;
};

Outcome play(int level, bool autodrive) {
    const fs::path dir =
        freshDir("play-" + std::to_string(level) + "-" + std::to_string(autodrive));
    const std::string scene(levelEntry(level)->scene);
    const std::string args = "--headless --scene " + scene + " --level " + std::to_string(level) +
                             (autodrive ? " --autodrive" : "") + " --seconds " +
                             std::to_string(autodrive ? 150 : 220) + " --data-dir " +
                             quoted(dir.string()) + " --assets " + quoted(QV_SOURCE_ASSETS) +
                             " --dump " + quoted((dir / "dump.json").string());
    const BinaryRun r = runBinary(dir, args, {.mergeOutput = true});
    EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    Outcome o;
    if (!fs::exists(dir / "dump.json")) return o;
    const Json d = readJson(dir / "dump.json");
    for (const Json& obj : d["objects"]) {
        if (obj["path"] == "panels/completepanel") o.complete = obj["active"].get<bool>();
        if (obj["path"] == "panels/failpanel") o.failed = obj["active"].get<bool>();
    }
    o.time = d["time"].get<double>();
    o.analytics = readText(dir / "analytics.jsonl");
    fs::remove_all(dir);
    return o;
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
}

INSTANTIATE_TEST_SUITE_P(AllLevels, Playthrough, ::testing::Range(1, 21));

class IdlePlayer : public ::testing::TestWithParam<int> {};

TEST_P(IdlePlayer, OpponentsWinAndTheLevelFails) {
    const Outcome o = play(GetParam(), false);
    EXPECT_TRUE(o.failed) << "level " << GetParam() << " did not fail by " << o.time << " s";
    EXPECT_FALSE(o.complete);
}

// One level on each of the eight scenes.
INSTANTIATE_TEST_SUITE_P(EveryScene, IdlePlayer, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

}  // namespace
}  // namespace qv
