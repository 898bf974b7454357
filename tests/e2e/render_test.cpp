// End-to-end: the real binary rendering offscreen, its fallback without a display, and the
// render benchmark mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "e2e/binary_run.h"

namespace {

using namespace qv::e2e;
using Outcome = BinaryRun;

// Mesa's driver is unloaded at exit with allocations LeakSanitizer cannot attribute (no module
// left to name): a binary that opens GL runs without leak checking, as the GL tests do.
constexpr const char* kGlChild = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";

class BinaryRender : public ::testing::Test {
protected:
    void SetUp() override { dir = freshTestDir(); }
    Outcome run(const std::string& env, const std::string& args) {
        return runBinary(dir, "--data-dir " + quoted((dir / "data").string()) + " " + args,
                         {.env = std::string(kGlChild) + " " + env});
    }
    std::string script(const std::string& text) {
        const std::string path = (dir / "script.jsonl").string();
        std::ofstream(path) << text;
        return path;
    }
    // The course in a window on the virtual X server `display`, through GLX: five frames, then
    // the screenshot window.png.
    Outcome runWindowed(int display) {
        const std::string s = script(
            "{\"step\": \"frames\", \"count\": 5}\n"
            "{\"step\": \"screenshot\", \"file\": \"window.png\"}\n");
        return run("env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:" + std::to_string(display),
                   "--scene fixture_course --script '" + s + "'");
    }
    // A virtual X server for the desktop path; returns its display number, or -1.
    int startXvfb() {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return -1;
        const int display = 200 + int(getpid() % 500);
        xvfb = fork();
        if (xvfb < 0) return -1;
        if (xvfb == 0) {
            const std::string d = ":" + std::to_string(display);
            execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) usleep(50000);
        return display;
    }
    void TearDown() override {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
    fs::path dir;
    pid_t xvfb = -1;
};

// Width and height from a PNG's header.
bool pngSize(const fs::path& p, int& w, int& h) {
    std::ifstream in(p, std::ios::binary);
    unsigned char b[24] = {};
    if (!in.read(reinterpret_cast<char*>(b), 24) || b[1] != 'P' || b[2] != 'N' || b[3] != 'G')
        return false;
    w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    return true;
}

TEST_F(BinaryRender, OffscreenScriptWritesTheScreenshotItAsksFor) {
    const std::string s = script(
        "{\"step\": \"frames\", \"count\": 5}\n"
        "{\"step\": \"screenshot\", \"file\": \"course.png\"}\n");
    const Outcome r = run("", "--offscreen --scene fixture_course --script '" + s + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    int w = 0, h = 0;
    ASSERT_TRUE(pngSize(dir / "data/screenshots/course.png", w, h)) << r.err;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // A rendered course compresses far worse than the flat placeholder of a headless run.
    EXPECT_GT(fs::file_size(dir / "data/screenshots/course.png"), 100000u);
}

TEST_F(BinaryRender, WithoutADisplayTheGameRunsHeadlessAndSaysSo) {
    const std::string dump = (dir / "dump.json").string();
    const Outcome r = run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                          "--scene fixture_course --frames 3 --dump '" + dump + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readText(dir / "data/quorvane.log").find("no display found; running headless"),
              std::string::npos);
    const auto d = nlohmann::json::parse(readText(dump));
    EXPECT_EQ(d["render"]["backend"], "null");
    ASSERT_EQ(d["render"]["terrains"].size(), 1u);
    EXPECT_EQ(d["render"]["terrains"][0]["layers"][0], "grass");
}

// A DISPLAY or WAYLAND_DISPLAY that names a server which is not there (a stale variable from an
// old session): SDL would fall back to drawing into memory and the game would run for ever with
// no window. It runs headless instead, says so in one line on stderr, and without a limit of
// its own stops after the usual ten seconds of frame time.
TEST_F(BinaryRender, AStaleDisplayIsNoDisplay) {
    int x = 5000 + int(getpid() % 1000);
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(x)) ||
           fs::exists("/tmp/.X" + std::to_string(x) + "-lock"))
        ++x;
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    const std::string runtime = "XDG_RUNTIME_DIR=" + quoted((dir / "runtime").string()) + " ";
    struct Case {
        std::string env, reason;
    };
    const Case cases[] = {
        {"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + runtime + "DISPLAY=:" + std::to_string(x),
         "DISPLAY=':" + std::to_string(x) + "'"},
        {"env -u DISPLAY -u SDL_VIDEODRIVER " + runtime + "WAYLAND_DISPLAY=quorvane-nowhere",
         "WAYLAND_DISPLAY='quorvane-nowhere'"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "data");
        const std::string dump = (dir / "dump.json").string();
        const Outcome r =
            run(c.env + " timeout 60", "--scene fixture_course --dump '" + dump + "'");
        ASSERT_EQ(r.status, 0) << c.env << "\n" << r.err;
        std::vector<std::string> said;
        std::istringstream lines(r.err);
        for (std::string l; std::getline(lines, l);)
            if (l.find("display") != std::string::npos) said.push_back(l);
        ASSERT_EQ(said.size(), 1u) << c.env << "\n" << r.err;
        EXPECT_EQ(said[0].rfind("warning: no display found; running headless", 0), 0u) << said[0];
        EXPECT_NE(said[0].find(c.reason), std::string::npos) << said[0];
        const Json d = readJson(dump);
        EXPECT_EQ(d["render"]["backend"], "null") << c.env;
        EXPECT_EQ(d["frame"], 600) << "ten seconds at the fixed step, then the run ends";
    }
}

TEST_F(BinaryRender, BenchmarkModePrintsFramesPerSecondAndTriangles) {
    const Outcome r = run("", "--bench-render fixture_course --frames 20 --offscreen");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("fps: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("triangles: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1280x720"), std::string::npos) << r.out;
    const Outcome headless = run("", "--bench-render fixture_course --frames 20 --headless");
    EXPECT_EQ(headless.status, 2) << "a benchmark without a renderer is refused";
}

// The desktop path: a window on a virtual X server (Xvfb), drawn through GLX. Skips only when
// Xvfb is not installed.
TEST_F(BinaryRender, WindowedRunDrawsAndRemembersTheWindowSize) {
    const int display = startXvfb();
    if (display < 0) GTEST_SKIP() << "Xvfb is not installed";
    const Outcome r = runWindowed(display);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir / "data/quorvane.log").find("running headless"), std::string::npos)
        << readText(dir / "data/quorvane.log");
    int w = 0, h = 0;
    ASSERT_TRUE(pngSize(dir / "data/screenshots/window.png", w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    const auto settings = nlohmann::json::parse(readText(dir / "data/window.json"));
    EXPECT_EQ(settings["width"], 1280);
}

// The settings panel's resolution is the size the window opens at next time.
TEST_F(BinaryRender, ChosenResolutionOpensTheWindowAtThatSize) {
    const int display = startXvfb();
    if (display < 0) GTEST_SKIP() << "Xvfb is not installed";
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data/settings.json")
        << R"({"width": 1024, "height": 576, "fullscreen": false, "vsync": true})";
    const Outcome r = runWindowed(display);
    ASSERT_EQ(r.status, 0) << r.err;
    int w = 0, h = 0;
    ASSERT_TRUE(pngSize(dir / "data/screenshots/window.png", w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 576);
}

}  // namespace

// The race benchmark: a level scene raced by the autodriver at the size asked, timed from the
// first frame after the load; switching the six extra views on through a script's call step
// (no frame) shows in the draw calls, and --verbose reports the first presented frame.
TEST_F(BinaryRender, RaceBenchmarkPrintsFrameTimesDrawCallsAndMemory) {
    auto figure = [](const std::string& out, const std::string& label) {
        const auto at = out.find(label);
        return at == std::string::npos ? -1.0 : std::stod(out.substr(at + label.size()));
    };
    const std::string views = script(
        "{\"step\": \"call\", \"object\": \"hud/cameraButton\", \"method\": \"buttonPress\"}\n");
    const Outcome plain =
        run("", "--bench-race scene1 --frames 12 --offscreen --size 640x360 --verbose");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("bench-race: scene scene1, 640x360, 12 frames"), std::string::npos)
        << plain.out;
    EXPECT_GT(figure(plain.out, "fps: "), 0) << plain.out;
    const double median = figure(plain.out, "median "), worst = figure(plain.out, "worst ");
    EXPECT_GT(median, 0) << plain.out;
    EXPECT_GE(worst, median) << plain.out;
    EXPECT_GT(figure(plain.out, "triangles: "), 1000) << plain.out;
    EXPECT_GT(figure(plain.out, "peak resident memory: "), 10) << plain.out;
    EXPECT_NE(plain.err.find("first frame presented "), std::string::npos) << plain.err;
    const Outcome withViews =
        run("", "--bench-race scene1 --frames 12 --offscreen --size 640x360 --script " + views);
    ASSERT_EQ(withViews.status, 0) << withViews.err;
    EXPECT_GT(figure(withViews.out, "draw calls: "), figure(plain.out, "draw calls: ") + 6)
        << "six more cameras draw the scene\n"
        << plain.out << withViews.out;
}
