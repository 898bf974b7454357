// Records and replays through the real binary: level 3 finished twice (the second run quicker)
// keeps the better time, shows it on the level selection with its medal, says "NEW RECORD" the
// second time only, and keeps the quicker run as a replay that plays back to the same time and
// to the same bytes of dump; a run partly driven on the keys, reset with R and paused, replays
// to the very frame; a replay of other course data or another version is refused with one line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/binary_run.h"
#include "game_data/course_info.h"
#include "game_data/level_records.h"
#include "platform/core/assets.h"

namespace qv {
namespace {

using namespace e2e;

// Starts with a space so that it can be appended straight after other arguments. Runs given the
// same `dir` share one data folder, so a later run finds the store and the replays an earlier one
// left.
std::string common(const fs::path& dir) {
    return " --headless --data-dir " + quoted(dir.string()) + " --assets " +
           quoted(QV_SOURCE_ASSETS);
}

void writeScript(const fs::path& file, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the binary is started.
    std::ofstream(file) << text;
}

std::string textOf(const Json& dump, const std::string& path) {
    const Json* o = dumpObject(dump, path);
    return o && o->contains("text") ? (*o)["text"].get<std::string>() : std::string("<none>");
}

// Reads activeInHierarchy, not active, so an object under a hidden parent counts as hidden. A path
// that is not in the dump counts as hidden too.
bool shows(const Json& dump, const std::string& path) {
    const Json* o = dumpObject(dump, path);
    return o && (*o)["activeInHierarchy"].get<bool>();
}

const std::string kBox = "panels/completepanel/box/";

// Plays `replay` headless into `dump`; returns the run.
BinaryRun playBack(const fs::path& dir, const fs::path& replay, const fs::path& dump) {
    // Output is not merged: callers look for the finish time on stdout and for the refusal on
    // stderr.
    return runBinary(dir, "--replay " + quoted(replay.string()) + common(dir) + " --dump " +
                              quoted(dump.string()));
}

TEST(RecordsAndReplays, LevelThreeTwiceKeepsTheQuickerRunItsMedalAndItsReplay) {
    const fs::path dir = freshTestDir();
    // The first run stands still for two seconds after the start, then the AI drives; the
    // second (a restart) is driven from the start.
    writeScript(dir / "twice.jsonl",
                R"({"step": "wait", "seconds": 6.5}
{"step": "autodrive"}
{"step": "wait_outcome", "timeout": 200}
{"step": "dump", "file": ")" + (dir / "first.json").string() + R"("}
{"step": "call", "object": "GameManager", "method": "restart"}
{"step": "frames", "count": 2}
{"step": "wait_outcome", "timeout": 200}
{"step": "dump", "file": ")" + (dir / "second.json").string() + R"("}
)");
    // No --seconds here: the script's own timeouts bound the run. A wait_outcome that times out
    // makes the exit status 1, so status 0 means both races were decided, though not yet that they
    // were won.
    const BinaryRun run = runBinary(dir, "--scene scene3 --level 3 --script " +
                                             quoted((dir / "twice.jsonl").string()) + common(dir),
                                    {.mergeOutput = true});
    ASSERT_EQ(run.status, 0) << run.out;
    const Json first = readJson(dir / "first.json"), second = readJson(dir / "second.json");
    // Must come before the best times are read: a lost level stores none, and operator[] on a
    // const Json needs the key to exist.
    ASSERT_TRUE(shows(first, "panels/completepanel") && shows(second, "panels/completepanel"));
    const std::int32_t slow = first["store"][keys::bestTime(3)].get<std::int32_t>();
    // This is the best over both runs, in milliseconds. Had the second run been slower, the store
    // would still hold `slow` and the check below would fail.
    const std::int32_t quick = second["store"][keys::bestTime(3)].get<std::int32_t>();
    EXPECT_LT(quick, slow) << "the second run is the quicker one";
    // The restart stays in the same process and store, so finishes and score add up: 2 finishes, 2
    // x 5000 = 10000.
    EXPECT_EQ(second["store"][keys::finishes(3)], 2);
    EXPECT_EQ(second["store"]["SCORE"], 10000) << "each finish still adds its 5000";
    EXPECT_FALSE(shows(first, kBox + "newRecord")) << "a first finish beats no record";
    EXPECT_TRUE(shows(second, kBox + "newRecord"));
    EXPECT_EQ(textOf(first, kBox + "resultTime"), "TIME " + formatRaceTime(slow));
    EXPECT_EQ(textOf(second, kBox + "resultTime"), "TIME " + formatRaceTime(quick));
    EXPECT_EQ(textOf(second, kBox + "resultPlace"), "PLACE 1/5");
    // The binary got its assets by option; courseInfo runs in the test's own process and needs the
    // root set here first.
    Assets::setRoot(QV_SOURCE_ASSETS);
    const Medal medal = medalFor(quick, courseInfo(3)->medals);
    ASSERT_NE(medal, Medal::None);
    EXPECT_EQ(textOf(second, kBox + "resultMedal"), std::string(medalName(medal)) + " MEDAL");

    // The level selection's tile.
    const BinaryRun select =
        runBinary(dir, "--scene levelselection --frames 3" + common(dir) + " --dump " +
                           quoted((dir / "select.json").string()));
    ASSERT_EQ(select.status, 0) << select.err;
    const Json tiles = readJson(dir / "select.json");
    // Children repeat the tile's name, so tile + "Best" gives
    // "SelectCanvas/View1/Level03/Level03Best".
    const std::string tile = "SelectCanvas/View1/Level03/Level03";
    EXPECT_EQ(textOf(tiles, tile + "Best"), formatRaceTime(quick));
    EXPECT_EQ(textOf(tiles, tile + "Name"), "DOWNTOWN DASH");
    EXPECT_TRUE(shows(tiles, tile + "Medal"));
    EXPECT_TRUE(shows(tiles, tile + "Picture"));
    // Level 12 was not played in this folder, so its tile shows the state without a record.
    EXPECT_EQ(textOf(tiles, "SelectCanvas/View2/Level12/Level12Best"), "NOT FINISHED");
    EXPECT_FALSE(shows(tiles, "SelectCanvas/View2/Level12/Level12Medal"));

    // The kept replay is the quicker run: played back twice, it finishes at that time and ends
    // in the same state to the byte.
    const fs::path replay = dir / "replays" / "level3.replay.json";
    ASSERT_TRUE(fs::exists(replay));
    EXPECT_LT(fs::file_size(replay), 100000u) << "inputs only";
    const BinaryRun a = playBack(dir, replay, dir / "replay1.json");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_NE(a.out.find("finished in " + formatRaceTime(quick)), std::string::npos) << a.out;
    const Json watched = readJson(dir / "replay1.json");
    EXPECT_EQ(textOf(watched, kBox + "resultTime"), "TIME " + formatRaceTime(quick));
    // The saved store already counts 2 finishes. A replay that continued from it would dump 3; 1
    // means it counted its own finish alone.
    EXPECT_EQ(watched["store"].value(keys::finishes(3), 0), 1)
        << "watching a replay leaves the saved store alone: " << watched["store"];
    const BinaryRun b = playBack(dir, replay, dir / "replay2.json");
    ASSERT_EQ(b.status, 0) << b.err;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole dumps.
    EXPECT_TRUE(readText(dir / "replay1.json") == readText(dir / "replay2.json"))
        << "two runs of one replay end in the same state";
}

TEST(RecordsAndReplays, ARunDrivenOnTheKeysReplaysToTheFrame) {
#ifdef QV_SANITIZED
    GTEST_SKIP() << "two level runs more; the normal build plays them";
#endif
    const fs::path dir = freshTestDir();
    // "w" is held without a duration, so it stays down while "d" and "a" are pressed, until its
    // release. Adding up the timed steps, R comes about 7.55 s in (4.3 + 1.5 + 0.2 + 0.25 + 0.3 +
    // 1). The race is paused twice, once by method call and once by clicks, and the autodrive
    // brings the car to the finish.
    writeScript(dir / "keys.jsonl", R"({"step": "wait", "seconds": 4.3}
{"step": "hold", "key": "up", "seconds": 1.5}
{"step": "hold", "key": "w"}
{"step": "hold", "key": "d", "seconds": 0.2}
{"step": "hold", "key": "a", "seconds": 0.25}
{"step": "release", "key": "w"}
{"step": "hold", "key": "space", "seconds": 0.3}
{"step": "hold", "key": "up", "seconds": 1}
{"step": "press", "key": "r"}
{"step": "hold", "key": "up", "seconds": 0.5}
{"step": "call", "object": "GameManager", "method": "pause"}
{"step": "wait", "seconds": 1.5}
{"step": "call", "object": "GameManager", "method": "pause"}
{"step": "autodrive"}
{"step": "wait", "seconds": 20}
{"step": "click", "object": "hud/pauseButton"}
{"step": "frames", "count": 40}
{"step": "click", "object": "panels/pausepanel/box/pauseResume"}
{"step": "wait_outcome", "timeout": 200}
)");
    const BinaryRun run = runBinary(dir, "--scene scene3 --level 3 --script " +
                                             quoted((dir / "keys.jsonl").string()) + common(dir) +
                                             " --dump " + quoted((dir / "driven.json").string()));
    ASSERT_EQ(run.status, 0) << run.err;
    const Json driven = readJson(dir / "driven.json");
    // The folder began empty, so this first finish is the best one and the replay read below is
    // this run's.
    ASSERT_TRUE(shows(driven, "panels/completepanel"));
    const fs::path replay = dir / "replays" / "level3.replay.json";
    EXPECT_EQ(readJson(replay)["resets"].size(), 1u) << "the R press is part of the run";
    const BinaryRun back = playBack(dir, replay, dir / "watched.json");
    ASSERT_EQ(back.status, 0) << back.err;
    const Json watched = readJson(dir / "watched.json");
    // Frames go on counting while the race is paused, but game time does not. Equal frames and
    // equal time together mean that playback goes through the pauses as well.
    EXPECT_EQ(watched["frame"], driven["frame"]) << "the complete panel showed in the same frame";
    EXPECT_EQ(watched["time"], driven["time"]);
    EXPECT_EQ(textOf(watched, kBox + "resultTime"), textOf(driven, kBox + "resultTime"));
    EXPECT_EQ(textOf(watched, kBox + "resultStunt"), textOf(driven, kBox + "resultStunt"));
}

TEST(RecordsAndReplays, AReplayOfOtherDataOrAnotherVersionIsRefusedWithOneLine) {
    const fs::path dir = freshTestDir();
    const BinaryRun run = runBinary(
        dir, "--scene scene1 --level 1 --autodrive --until-outcome --seconds 150" + common(dir));
    ASSERT_EQ(run.status, 0) << run.err;
    // One real run supplies a valid replay; readJson throws if none was kept.
    const Json good = readJson(dir / "replays" / "level1.replay.json");
    struct Case {
        const char* key;
        Json value;
        const char* says;
    };
    // The last case names level 2 but keeps the data value recorded for level 1, and is refused in
    // the same words as a changed data value.
    const Case cases[] = {{"data", "0123456789abcdef", "other course data"},
                          {"version", "0.0.1", "recorded by version 0.0.1"},
                          {"level", 2, "other course data"}};
    for (const Case& c : cases) {
        // Starts from a fresh copy, so one key differs and the refusal can only come from that
        // key.
        Json bad = good;
        bad[c.key] = c.value;
        const fs::path file = dir / (std::string("bad-") + c.key + ".json");
        std::ofstream(file) << bad.dump();
        const BinaryRun r = playBack(dir, file, dir / "never.json");
        EXPECT_EQ(r.status, 1) << c.key;
        // rfind from position 0 can match only at the start, so nothing may precede the message on
        // stderr.
        EXPECT_EQ(r.err.rfind("quorvane: replay '", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The first newline must be the last character: "ab\n" has it at 2 = 3 - 1, while "a\nb\n"
        // has it at 1, not 3. With empty text both sides would be npos, so it is the prefix check
        // above that rules out silence.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    const BinaryRun missing = playBack(dir, dir / "nothing.json", dir / "never.json");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read the replay"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace qv
