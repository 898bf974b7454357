// The real binary plays scene1 headless with the AI at the wheel, and a run's outcome is read
// back from outside: the saved store, the analytics file and the state dump.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/binary_run.h"
#include "platform/storage/sqlite_store.h"

namespace qv {
namespace {

using namespace e2e;

class LevelRun : public ::testing::Test {
protected:
    void SetUp() override { dir_ = freshTestDir(); }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the binary headless with the data folder `data` (the test's folder when empty).
    int run(const std::vector<std::string>& args, const fs::path& data = {}) {
        std::string words = "--headless --data-dir " +
                            quoted((data.empty() ? dir_ : data).string()) + " --assets " +
                            quoted(QV_SOURCE_ASSETS);
        for (const auto& a : args) words += " " + quoted(a);
        return runBinary(dir_, words, {.mergeOutput = true}).status;
    }
    std::vector<Json> analytics() const { return readJsonLines(dir_ / "analytics.jsonl"); }
    Json dump(const std::string& file = "out.json") const { return readJson(dir_ / file); }
    static const Json* object(const Json& d, const std::string& path) {
        return dumpObject(d, path);
    }

    fs::path dir_;
};

TEST_F(LevelRun, AutodriveReachesTheFinishOfScene1) {
    ASSERT_EQ(run({"--scene", "scene1", "--level", "1", "--autodrive", "--seconds", "90",
                   "--until-outcome", "--dump", (dir_ / "out.json").string()}),
              0);
    {
        SqliteStore saved((dir_ / "save.db").string());
        EXPECT_EQ(saved.getInt("SCORE"), 5000);
    }
    int completes = 0, fails = 0;
    for (const Json& e : analytics()) {
        if (e["event"] == "level_complete") {
            ++completes;
            EXPECT_EQ(e["params"], (Json{{"level_index", 1}}));
        }
        fails += e["event"] == "level_fail";
    }
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(fails, 0);

    const Json d = dump();
    EXPECT_EQ(d["timeScale"], 0.0);
    EXPECT_EQ(d["store"]["SCORE"], 5000);
    const Json* panel = object(d, "panels/completepanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE((*panel)["active"].get<bool>());
    EXPECT_FALSE((*object(d, "panels/failpanel"))["active"].get<bool>());
    EXPECT_EQ((*object(d, "panels/completepanel/box/scoretext"))["text"], "5000");
    EXPECT_EQ(d["render"]["sky"], "meadowsskybox");
}

TEST_F(LevelRun, LevelNumberDressesTheScene) {
    ASSERT_EQ(run({"--scene", "scene1", "--level", "13", "--seconds", "2", "--dump",
                   (dir_ / "out.json").string()}),
              0);
    const Json d = dump();
    EXPECT_EQ(d["render"]["sky"], "snowskybox2");
    ASSERT_EQ(d["render"]["terrains"].size(), 1u);
    EXPECT_EQ(d["render"]["terrains"][0]["layers"], (Json{"snow", "ice", "rock_dark"}));
    EXPECT_EQ(d["render"]["terrains"][0]["heightmapPixelError"], 200.0);
    // Without the autodrive nobody drives the chosen car, which stays at the start.
    EXPECT_TRUE((*object(d, "car1"))["active"].get<bool>());
    EXPECT_EQ(d["store"]["car"], 1);
}

// --until-outcome ends the run at the end of the frame in which the complete or the fail panel
// shows. Past that frame the level stands at time scale 0, so the dump of a run left going to its
// limit differs only in the counts of frames and of unscaled time.
TEST_F(LevelRun, UntilOutcomeStopsInTheFrameTheOutcomeShows) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* panel;
    };
    const Case cases[] = {
        {"won", {"--scene", "scene1", "--level", "1", "--autodrive"}, "panels/completepanel"},
        {"lost", {"--scene", "scene1", "--level", "1"}, "panels/failpanel"},
    };
    const auto counted = [](Json d) {
        d.erase("frame");
        d.erase("realtime");
        d["render"].erase("frames");
        return d;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runTo = [&](std::vector<std::string> limit, const std::string& name) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), limit.begin(), limit.end());
            args.insert(args.end(), {"--dump", (dir_ / (name + ".json")).string()});
            fs::remove_all(dir_ / name);
            EXPECT_EQ(run(args, dir_ / name), 0);
            return dump(name + ".json");
        };
        const auto shows = [&](const Json& d) {
            return (*object(d, c.panel))["active"].get<bool>();
        };
        const Json full = runTo({"--seconds", "220"}, "full");
        const Json stopped = runTo({"--seconds", "220", "--until-outcome"}, "stopped");
        const long frames = stopped["frame"].get<long>();
        EXPECT_LT(frames, full["frame"].get<long>());
        EXPECT_TRUE(shows(stopped));
        EXPECT_EQ(counted(stopped), counted(full));
        // One frame earlier the outcome was not yet known.
        const Json before =
            runTo({"--frames", std::to_string(frames - 1), "--until-outcome"}, "before");
        EXPECT_EQ(before["frame"].get<long>(), frames - 1);
        EXPECT_FALSE(shows(before));
    }
}

// A script's wait_outcome step ends in the frame --until-outcome would end the run in, and fails
// with one line when the level is still going at its timeout.
TEST_F(LevelRun, WaitOutcomeStepWaitsForTheFrameTheOutcomeShows) {
    const auto level = [&](const std::string& name, std::vector<std::string> more) {
        more.insert(more.begin(), {"--scene", "scene1", "--level", "1", "--autodrive"});
        return run(more, dir_ / name);
    };
    const auto script = [&](const std::string& name, const std::vector<Json>& steps) {
        std::ofstream out(dir_ / (name + ".jsonl"));
        for (const Json& step : steps) out << step.dump() << "\n";
        return (dir_ / (name + ".jsonl")).string();
    };
    const Json dumpStep = {{"step", "dump"}, {"file", (dir_ / "step.json").string()}};
    ASSERT_EQ(
        level("step", {"--script", script("decided", {{{"step", "wait_outcome"}}, dumpStep})}), 0);
    ASSERT_EQ(level("option", {"--seconds", "220", "--until-outcome", "--dump",
                               (dir_ / "option.json").string()}),
              0);
    const Json byStep = dump("step.json");
    EXPECT_TRUE((*object(byStep, "panels/completepanel"))["active"].get<bool>());
    EXPECT_EQ(byStep["frame"], dump("option.json")["frame"]);

    EXPECT_EQ(
        level("early", {"--script", script("early", {{{"step", "wait_outcome"}, {"timeout", 5}}})}),
        1);
    const std::string said = readText(dir_ / "out.txt");
    EXPECT_NE(said.find("quorvane: script line 1: the level was neither won nor lost within 5 s"),
              std::string::npos)
        << said;
}

// Without a level the run goes to its limit as before.
TEST_F(LevelRun, UntilOutcomeLeavesARunWithoutALevelToItsLimit) {
    ASSERT_EQ(run({"--scene", "garage", "--frames", "30", "--until-outcome", "--dump",
                   (dir_ / "out.json").string()}),
              0);
    EXPECT_EQ(dump()["frame"], 30);
}

}  // namespace
}  // namespace qv
