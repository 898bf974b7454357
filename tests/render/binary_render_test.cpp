// End-to-end: the real binary rendering offscreen, its fallback without a display, and the
// render benchmark mode.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// `status` is the exit code, or -1 if the command did not exit normally. Real exit codes run from
// 0 to 255, so -1 cannot be mistaken for one.
struct Outcome {
    int status;
    std::string out, err;
};

class BinaryRender : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(QV_BUILD_DIR) / "test-binary-render" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs the binary through the shell and blocks until it ends. `env` is placed in front of the
    // command, so it can hold variable settings or an `env` call. `args` is pasted in as it is, so
    // callers must quote their own paths. Each call overwrites the output files of the one before,
    // which is why their text is returned by value.
    Outcome run(const std::string& env, const std::string& args) {
        const std::string outFile = (dir / "stdout.txt").string();
        const std::string errFile = (dir / "stderr.txt").string();
        const std::string cmd = env + " " + std::string(QV_BINARY) + " --data-dir '" +
                                (dir / "data").string() + "' " + args + " >'" + outFile +
                                "' 2>'" + errFile + "'";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(outFile), read(errFile)};
    }
    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // failed check in the caller.
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // One JSON object per line. The file name is fixed, so a second call in the same test replaces
    // the first script.
    std::string script(const std::string& text) {
        const std::string path = (dir / "script.jsonl").string();
        std::ofstream(path) << text;
        return path;
    }
    fs::path dir;
};

// Width and height from a PNG's header.
bool pngSize(const fs::path& p, int& w, int& h) {
    // A PNG starts with an 8-byte signature, then the header chunk's length and type, 4 bytes
    // each, which puts the width at byte 16 and the height at byte 20. A file shorter than 24
    // bytes returns false and leaves w and h alone.
    std::ifstream in(p, std::ios::binary);
    unsigned char b[24] = {};
    if (!in.read(reinterpret_cast<char*>(b), 24) || b[1] != 'P' || b[2] != 'N' || b[3] != 'G')
        return false;
    // The numbers are stored with the highest byte first: 1280 is 0, 0, 5, 0, and 5 << 8 gives
    // 1280.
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
    // Removing these variables hides any desktop session from the binary, so the fallback is also
    // tested on a machine that has a display.
    const Outcome r = run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                          "--scene fixture_course --frames 3 --dump '" + dump + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read(dir / "data/quorvane.log").find("no display found; running headless"),
              std::string::npos);
    // The dump still describes the scene although nothing is drawn: the "null" backend lists its
    // terrain and layers.
    const auto d = nlohmann::json::parse(read(dump));
    EXPECT_EQ(d["render"]["backend"], "null");
    ASSERT_EQ(d["render"]["terrains"].size(), 1u);
    EXPECT_EQ(d["render"]["terrains"][0]["layers"][0], "grass");
}

TEST_F(BinaryRender, BenchmarkModePrintsFramesPerSecondAndTriangles) {
    const Outcome r = run("", "--bench-render fixture_course --frames 20 --offscreen");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("fps: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("triangles: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1280x720"), std::string::npos) << r.out;
    const Outcome headless = run("", "--bench-render fixture_course --frames 20 --headless");
    // The exact code matters: 2 marks a refusal, while a crash could also give a value that is
    // merely not 0.
    EXPECT_EQ(headless.status, 2) << "a benchmark without a renderer is refused";
}

}  // namespace
