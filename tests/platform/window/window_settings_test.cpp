// The window's remembered settings and the choice of display when none can be opened.
#include "platform/window/window_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/window/display.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Whatever an earlier run left is deleted first, so a test never reads an old window.json. Names
// must differ between tests, or one would wipe the other's folder.
fs::path freshDir(const char* name) {
    const fs::path d = fs::path(QV_BUILD_DIR) / "test-window-settings" / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(WindowSettingsTest, SavedSizeComesBackAndBadFilesGiveDefaults) {
    const fs::path d = freshDir("roundtrip");
    EXPECT_EQ(loadWindowSettings(d.string()).width, 1280) << "no file: defaults";
    // Width and height differ from the defaults of 1280 and 720, so a load that silently fell back
    // to defaults would fail the checks below.
    WindowSettings s;
    s.width = 1600;
    s.height = 900;
    s.fullscreen = true;
    s.vsync = false;
    ASSERT_TRUE(saveWindowSettings(d.string(), s));
    const WindowSettings back = loadWindowSettings(d.string());
    EXPECT_EQ(back.width, 1600);
    EXPECT_EQ(back.height, 900);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_FALSE(back.vsync);

    // Unreadable text gives both defaults. Numbers out of range are clamped, not replaced: 10
    // becomes 320 and 99999 becomes 16384. A width of the wrong type falls back to 1280, and the
    // absent height to 720.
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {{"{not json", 1280, 720},
                 {R"({"width": 10, "height": 99999})", 320, 16384},
                 {R"({"width": "wide"})", 1280, 720}};
    for (auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load. Opening it also empties the file from the case before.
        std::ofstream(d / "window.json") << c.text;
        const WindowSettings w = loadWindowSettings(d.string());
        EXPECT_EQ(w.width, c.width) << c.text;
        EXPECT_EQ(w.height, c.height) << c.text;
        EXPECT_TRUE(fs::exists(d / "window.json")) << "a damaged file is never deleted";
    }
}

// Sizes are read as numbers and clamped before they become ints: 1e12 is the widest window, not
// undefined behaviour, and 4294968576 (1280 after an int conversion wraps it) is not 1280.
// Each value that had to be changed is named in one log line.
TEST(WindowSettingsTest, SizesBeyondAnIntAreClampedAndLogged) {
    const fs::path d = freshDir("huge");
    // `lines` is the number of log lines expected, one for each changed value. The second case
    // changes both sizes and so expects two; 1600.4 becomes 1600 and still counts as changed;
    // values that are kept log nothing.
    struct Case {
        const char* text;
        int width, height;
        int lines;
    } cases[] = {
        {R"({"width": 1e12, "height": 720})", 16384, 720, 1},
        {R"({"width": -1e12, "height": -1e300})", 320, 200, 2},
        {R"({"width": 4294968576, "height": 720})", 16384, 720, 1},
        {R"({"width": 1600.4, "height": 900})", 1600, 900, 1},
        {R"({"width": 1600, "height": 900})", 1600, 900, 0},
    };
    for (auto& c : cases) {
        std::ofstream(d / "window.json") << c.text;
        // Each case gets its own sink, attached only around the load, so the count holds neither
        // earlier cases nor other logging.
        auto capture = std::make_shared<CaptureSink>();
        log::addSink(capture);
        const WindowSettings w = loadWindowSettings(d.string());
        log::removeSink(capture);
        EXPECT_EQ(w.width, c.width) << c.text;
        EXPECT_EQ(w.height, c.height) << c.text;
        EXPECT_EQ(int(capture->lines().size()), c.lines) << c.text;
        for (const LogLine& l : capture->lines())
            EXPECT_NE(l.text.find("is outside"), std::string::npos) << l.text;
    }
}

TEST(DisplayTest, HeadlessWhenAskedUsesTheFixedStepAndScriptedInput) {
    auto d = Display::open({true, false, freshDir("headless").string(), {64, 36}});
    EXPECT_EQ(d->mode(), DisplayMode::Headless);
    EXPECT_FALSE(d->draws());
    auto clock = d->makeClock(0.05);
    // The very first tick already returns the full 0.05, which shows that the step is fixed and
    // not measured from real time.
    EXPECT_DOUBLE_EQ(clock->tick(), 0.05);
    // The cast gives null for any other kind of input, so this checks the concrete class behind
    // the interface.
    EXPECT_NE(dynamic_cast<ScriptedInput*>(d->makeInput().get()), nullptr);
}

}  // namespace
}  // namespace qv

#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/window/screen.h"
#include "register_all.h"

namespace qv {
namespace {

TEST(ScreenTest, NeverSleepByDefaultSettableHeadlessAndFreshPerRun) {
    registerAllTypes();
    auto engine = std::make_unique<Engine>();
    EXPECT_TRUE(Screen::neverSleep());
    Screen::setNeverSleep(false);
    EXPECT_FALSE(Screen::neverSleep());
    // The new engine is built before the assignment destroys the old one. The reset therefore has
    // to come with the new engine and must survive the old one's destructor.
    engine = std::make_unique<Engine>();
    EXPECT_TRUE(Screen::neverSleep()) << "a new run keeps the screen awake again";
}

}  // namespace
}  // namespace qv
