// End-to-end: the real binary, headless, with scripts and dumps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/binary_run.h"

namespace {

using namespace qv::e2e;
using Outcome = BinaryRun;

class BinaryTest : public ::testing::Test {
protected:
    void SetUp() override { dir = freshTestDir(); }
    // Runs the binary with its own data folder; stderr is kept for the checks.
    Outcome run(const std::string& args) {
        return runBinary(dir, "--data-dir " + quoted((dir / "data").string()) + " " + args);
    }
    std::string script(const std::string& text) {
        const std::string path = (dir / "script.jsonl").string();
        std::ofstream(path) << text;
        return path;
    }
    static std::vector<std::string> linesStartingWith(const std::string& text,
                                                      const std::string& prefix) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    fs::path dir;
    const std::string fixtures = std::string("--assets '") + QV_TEST_FIXTURES + "/assets' ";
};

TEST_F(BinaryTest, HeadlessRunWritesADumpWithTheObjects) {
    const std::string dump = (dir / "out.json").string();
    const Outcome r = run(fixtures + "--headless --scene e2e --seconds 2 --dump '" + dump + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    EXPECT_EQ(d["frame"], 120) << "2 s at the default 1/60 s step";
    EXPECT_NEAR(d["time"].get<double>(), 2.0, 1e-9);
    EXPECT_EQ(d["scene"], "e2e");
    std::map<std::string, Json> byPath;
    for (const Json& o : d["objects"]) byPath[o["path"]] = o;
    ASSERT_EQ(byPath.size(), 3u) << d.dump();
    EXPECT_EQ(byPath["World"]["tag"], "road");
    EXPECT_EQ(byPath["World/Sign"]["active"], false);
    EXPECT_TRUE(byPath.count("Music"));
    EXPECT_TRUE(fs::exists(dir / "data" / "save.db"));
    EXPECT_TRUE(fs::exists(dir / "data" / "quorvane.log"));
}

TEST_F(BinaryTest, TheGamesOwnAssetsRunTheCoreFixture) {
    // The command of the README, with the assets found without --assets.
    const std::string dump = (dir / "out.json").string();
    const Outcome r = run("--headless --scene fixture_core --seconds 2 --dump '" + dump + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    EXPECT_EQ(d["frame"], 120);
    EXPECT_EQ(d["scene"], "fixture_core");
    std::vector<std::string> paths;
    for (const Json& o : d["objects"]) paths.push_back(o["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"Fixture", "Fixture/Child", "Sound"}));
}

TEST_F(BinaryTest, FramesAndStepOptionsSetTheRunsLength) {
    const std::string dump = (dir / "out.json").string();
    const Outcome r =
        run(fixtures + "--headless --scene e2e --frames 30 --dt 0.02 --dump '" + dump + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    EXPECT_EQ(d["frame"], 30);
    EXPECT_NEAR(d["time"].get<double>(), 0.6, 1e-9);
}

struct FailCase {
    const char* name;
    std::string script;
    std::string line;  // the one line on stderr that says why
    int status;
};

TEST_F(BinaryTest, FailingScriptsExitNonZeroWithOneLine) {
    const FailCase cases[] = {
        {"a scene that never comes",
         "{\"step\":\"frames\",\"count\":2}\n{\"step\":\"wait_scene\",\"scene\":\"beta\","
         "\"timeout\":1}\n",
         "quorvane: script line 2: scene 'beta' did not become active within 1 s (active: 'e2e')",
         1},
        {"a bad line", "{\"step\":\"frames\"}\n{\"step\":\"wiat\",\"seconds\":1}\n",
         "quorvane: script line 2: unknown step 'wiat'", 1},
    };
    for (const FailCase& k : cases) {
        const Outcome r =
            run(fixtures + "--headless --scene e2e --script '" + script(k.script) + "'");
        EXPECT_EQ(r.status, k.status) << k.name;
        EXPECT_EQ(linesStartingWith(r.err, "quorvane:"), std::vector<std::string>{k.line})
            << k.name << "\n"
            << r.err;
    }
}

TEST_F(BinaryTest, AScriptThatSucceedsExitsZeroAndItsDumpSeesTheStore) {
    const std::string dump = (dir / "mid.json").string();
    const Outcome r = run(fixtures + "--headless --scene e2e --script '" +
                          script("{\"step\":\"frames\",\"count\":10}\n"
                                 "{\"step\":\"wait_scene\",\"scene\":\"e2e\"}\n"
                                 "{\"step\":\"dump\",\"file\":\"" +
                                 dump + "\"}\n") +
                          "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    EXPECT_EQ(d["frame"], 10);
    EXPECT_TRUE(d["store"].is_object());
}

TEST_F(BinaryTest, BadOptionsAndUnknownScenesFailClearly) {
    Outcome r = run("--frames lots");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(linesStartingWith(r.err, "quorvane:"),
              std::vector<std::string>{"quorvane: --frames takes a whole number"});
    r = run(fixtures + "--headless --scene atlantis --frames 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(linesStartingWith(r.err, "quorvane:"),
              std::vector<std::string>{"quorvane: cannot start scene 'atlantis'"});
}

}  // namespace
