// The game binary's click step, headless, against a small menu scene.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/binary_run.h"

namespace {

using namespace qv::e2e;

struct RunResult {
    int status = 0;
    std::string output;
    fs::path dir;
};

RunResult runScript(const std::string& name, const std::string& script) {
    const fs::path dir = freshDir("click-" + name);
    std::ofstream(dir / "script.jsonl") << script;
    const BinaryRun r = runBinary(
        dir,
        "--headless --assets " + quoted(std::string(QV_TEST_FIXTURES) + "/ui") + " --data-dir " +
            quoted(dir.string()) + " --script " + quoted((dir / "script.jsonl").string()) +
            " --dump " + quoted((dir / "dump.json").string()),
        {.mergeOutput = true});
    return {r.status, r.out, dir};
}

TEST(BinaryClick, ClicksThroughTheRealUi) {
    const RunResult ok = runScript("ok", R"({"step": "frames", "count": 2}
{"step": "click", "object": "Menu/Play"}
)");
    EXPECT_EQ(ok.status, 0) << ok.output;
    std::ifstream in(ok.dir / "dump.json");
    ASSERT_TRUE(in);
    const auto dump = nlohmann::json::parse(in);
    bool sawQuit = false;
    for (auto& b : dump.at("ui").at("buttons"))
        if (b.at("path") == "Menu/Quit") {
            sawQuit = true;
            EXPECT_EQ(b.at("state"), "disabled");
        }
    EXPECT_TRUE(sawQuit);

    const RunResult greyed = runScript("greyed", R"({"step": "click", "object": "Menu/Quit"}
)");
    EXPECT_NE(greyed.status, 0);
    EXPECT_NE(greyed.output.find("button 'Menu/Quit' is not interactable"), std::string::npos)
        << greyed.output;
}

}  // namespace
