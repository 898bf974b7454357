// The game binary's click step, headless, against a small menu scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the built binary as a child process on a short click script and judges it from outside, by
// its exit status, its printed output and the JSON dump it leaves behind. Each run name gets its
// own directory under the build tree. The test reads the dump back by spelling out that path, so
// the name passed in and the path read must agree.
struct RunResult {
    int status = 0;
    std::string output;
};

RunResult runScript(const std::string& name, const std::string& script) {
    const fs::path dir = fs::path(QV_BUILD_DIR) / "ui_e2e" / name;
    // Removes leftovers first, so a dump.json from an earlier run can't pass for this one's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "script.jsonl") << script;
    // popen reads only stdout; 2>&1 adds stderr, where an error message may land.
    const std::string cmd = std::string(QV_BINARY) + " --headless --assets " + QV_TEST_FIXTURES +
                            "/ui --data-dir " + dir.string() + " --script " +
                            (dir / "script.jsonl").string() + " --dump " +
                            (dir / "dump.json").string() + " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, "popen failed"};
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    // This is a wait status, not the bare exit code: exit code 1 typically reads as 256, while 0
    // still means a normal, successful exit.
    r.status = pclose(p);
    return r;
}

TEST(BinaryClick, ClicksThroughTheRealUi) {
    const RunResult ok = runScript("ok", R"({"step": "frames", "count": 2}
{"step": "click", "object": "Menu/Play"}
)");
    EXPECT_EQ(ok.status, 0) << ok.output;
    std::ifstream in(fs::path(QV_BUILD_DIR) / "ui_e2e/ok/dump.json");
    ASSERT_TRUE(in);
    const auto dump = nlohmann::json::parse(in);
    bool sawQuit = false;
    for (auto& b : dump.at("ui").at("buttons"))
        if (b.at("path") == "Menu/Quit") {
            sawQuit = true;
            EXPECT_EQ(b.at("state"), "disabled");
        }
    // Without this flag a dump that lacks the button would pass, since the loop would check
    // nothing.
    EXPECT_TRUE(sawQuit);

    const RunResult greyed = runScript("greyed", R"({"step": "click", "object": "Menu/Quit"}
)");
    EXPECT_NE(greyed.status, 0);
    EXPECT_NE(greyed.output.find("button 'Menu/Quit' is not interactable"), std::string::npos)
        << greyed.output;
}

}  // namespace
