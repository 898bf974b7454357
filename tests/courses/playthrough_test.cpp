// Every one of the twenty levels played through the real binary, headless: the autodriven
// player's car wins, and with nobody driving it an opponent reaches the finish and the level
// fails. Level numbers pick their scene from the catalogue, as the loader would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game_data/level_catalogue.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What one run left behind. Both flags start false, so a run without a dump counts as neither won
// nor lost and fails either test.
struct Outcome {
    bool complete = false, failed = false;
    double time = 0;
    std::string analytics;
};

// Plays one level in its own process and reads the result from the dump and the analytics file.
// The level must be in the catalogue, as its entry is dereferenced for the scene name.
Outcome play(int level, bool autodrive) {
    // Level, driving flag and pid make the folder unique among test processes running at once:
    // level 3 autodriven gives "play-3-1-<pid>".
    const fs::path dir = fs::path(QV_BUILD_DIR) / ("play-" + std::to_string(level) + "-" +
                                                   std::to_string(autodrive) + "-" + std::to_string(getpid()));
    // A folder left under a reused pid could hold an old dump that would pass for this run's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string scene(levelEntry(level)->scene);
    const std::string cmd = std::string("'") + QV_BINARY + "' --headless --scene " + scene +
                            " --level " + std::to_string(level) + (autodrive ? " --autodrive" : "") +
                            " --seconds " + std::to_string(autodrive ? 150 : 220) + " --data-dir '" + dir.string() + "' --assets '" +
                            QV_SOURCE_ASSETS + "' --dump '" + (dir / "dump.json").string() + "' > '" +
                            (dir / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    // WEXITSTATUS means something only after a normal exit, hence WIFEXITED first. A failure is
    // recorded and the reading goes on.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    Outcome o;
    std::ifstream in(dir / "dump.json");
    // Returning here leaves the folder, with out.txt, in place to look at.
    if (!in) return o;
    const Json d = Json::parse(in);
    for (const Json& obj : d["objects"]) {
        if (obj["path"] == "panels/completepanel") o.complete = obj["active"].get<bool>();
        if (obj["path"] == "panels/failpanel") o.failed = obj["active"].get<bool>();
    }
    o.time = d["time"].get<double>();
    // Kept as raw text; a missing file gives an empty string.
    std::ifstream a(dir / "analytics.jsonl");
    o.analytics.assign(std::istreambuf_iterator<char>(a), {});
    fs::remove_all(dir);
    return o;
}

class Playthrough : public ::testing::TestWithParam<int> {};

TEST_P(Playthrough, AutodrivenPlayerWins) {
    const Outcome o = play(GetParam(), true);
    EXPECT_TRUE(o.complete) << "level " << GetParam() << " not completed by " << o.time << " s";
    EXPECT_FALSE(o.failed) << "an opponent reached the finish first";
    // The closing brace belongs to the match: without it level 1 would also be found in
    // "level_index":10.
    EXPECT_NE(o.analytics.find("\"level_complete\",\"params\":{\"level_index\":" +
                               std::to_string(GetParam()) + "}"),
              std::string::npos)
        << o.analytics;
}

// Range leaves out its end, so this is levels 1 to 20.
INSTANTIATE_TEST_SUITE_P(AllLevels, Playthrough, ::testing::Range(1, 21));

// A separate class lets the idle runs have a shorter list of levels than the driven ones.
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
