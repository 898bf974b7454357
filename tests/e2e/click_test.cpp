// The game binary's click step, headless, against a small menu scene.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/binary_run.h"

namespace {

using namespace qv::e2e;

// The folder is handed back along with the output so that the caller can open dump.json in it.
struct RunResult {
    int status = 0;
    std::string output;
    fs::path dir;
};

// Runs one script against the UI fixture. `name` becomes part of the folder name, so cases within
// a test process do not overwrite each other's files.
RunResult runScript(const std::string& name, const std::string& script) {
    const fs::path dir = freshDir("click-" + name);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the binary opens it.
    std::ofstream(dir / "script.jsonl") << script;
    const BinaryRun r = runBinary(
        dir,
        "--headless --assets " + quoted(std::string(QV_TEST_FIXTURES) + "/ui") + " --data-dir " +
            quoted(dir.string()) + " --script " + quoted((dir / "script.jsonl").string()) +
            " --dump " + quoted((dir / "dump.json").string()),
        {.mergeOutput = true});
    return {r.status, r.out, dir};
}

// Besides the exit status, this checks that the dump reports the state of the buttons.
TEST(BinaryClick, ClicksThroughTheRealUi) {
    const RunResult ok = runScript("ok", R"({"step": "frames", "count": 2}
{"step": "click", "object": "Menu/Play"}
)");
    EXPECT_EQ(ok.status, 0) << ok.output;
    std::ifstream in(ok.dir / "dump.json");
    ASSERT_TRUE(in);
    const auto dump = nlohmann::json::parse(in);
    // The state is checked inside the loop, so a dump without Menu/Quit would pass unnoticed if
    // not for this flag.
    bool sawQuit = false;
    for (auto& b : dump.at("ui").at("buttons"))
        if (b.at("path") == "Menu/Quit") {
            sawQuit = true;
            EXPECT_EQ(b.at("state"), "disabled");
        }
    EXPECT_TRUE(sawQuit);
}

// A click a player could not make fails with one line saying why, so a script that passes
// means the button was there to be pressed.
TEST(BinaryClick, AButtonAPlayerCannotReachFailsTheScript) {
    // Each button is unreachable for a different reason, and the whole message is compared. For
    // Menu/Far the centre's x of 2640 lies beyond the width of 1280, while its y of 360 is within
    // 720.
    const struct {
        const char* name;
        const char* button;
        std::string line;
    } cases[] = {
        {"greyed", "Menu/Quit", "quorvane: script line 2: button 'Menu/Quit' is not interactable"},
        {"offscreen", "Menu/Far",
         "quorvane: script line 2: button 'Menu/Far' is off screen (its centre is at 2640, 360 "
         "on a 1280x720 screen)"},
        {"collapsed", "Menu/Popup/Ok",
         "quorvane: script line 2: button 'Menu/Popup/Ok' has no size on screen (its view is "
         "collapsed)"},
        {"inactive", "Menu/Closed/Close",
         "quorvane: script line 2: button 'Menu/Closed/Close' is not active"},
        {"hidden", "Overlay/Back",
         "quorvane: script line 2: button 'Overlay/Back' is in a hidden view (canvas 'Overlay' "
         "is switched off)"},
    };
    for (const auto& k : cases) {
        // The two frames come first, so the click is the second line of the script, as the
        // expected messages say.
        const RunResult r =
            runScript(k.name, std::string(R"({"step": "frames", "count": 2})") + "\n" +
                                  R"({"step": "click", "object": ")" + k.button + "\"}\n");
        EXPECT_EQ(r.status, 1) << k.name;
        std::vector<std::string> lines;
        std::istringstream in(r.output);
        // stderr is merged into the output, so other lines may stand around the message; those
        // beginning with the program's name are picked out.
        for (std::string l; std::getline(in, l);)
            if (l.rfind("quorvane:", 0) == 0) lines.push_back(l);
        // Comparing whole lists also fails when the reason is printed twice or a second complaint
        // follows.
        EXPECT_EQ(lines, std::vector<std::string>{k.line}) << k.name << "\n" << r.output;
    }
}

}  // namespace
