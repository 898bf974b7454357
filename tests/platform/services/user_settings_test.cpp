/*
 * Checks how user settings travel between a JSON file, the store that loads and saves them, and
 * the engine they are applied to. A store reads its file when it is constructed, so the tests
 * write a file first, build a store on it, and then look at the values, the log lines and what
 * became of the file. Damaged content is moved aside, well-formed content with bad values stays in
 * place, and a file that cannot be read is left untouched while the run continues on defaults. The
 * last tests cover applying settings to audio and steering, and the default path.
 */
#include "platform/services/user_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/vehicle/vehicle_input.h"
#include "support/mode_bits.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ChildRun;
using test::runWithModeBitsEnforced;

class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qv_settings_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The folder "sub" is deliberately not created here: save() has to create it, and a test
        // that writes the file by hand must create it first.
        path = (dir / "sub" / "settings.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string path;
};

TEST_F(UserSettingsTest, SavedSettingsComeBackOnTheNextStart) {
    {
        UserSettingsStore s(path);
        EXPECT_EQ(s.settings().masterVolume, 1.0f);  // defaults when there is no file
        // Volume, size, quality and steering are moved away from their defaults (1.0, 1280 by 720,
        // "high", "buttons"), so a load that fell back to defaults would show up below.
        s.settings().masterVolume = 0.3f;
        s.settings().musicVolume = 0.6f;
        s.settings().effectsVolume = 0.2f;
        s.settings().fullscreen = true;
        s.settings().width = 1920;
        s.settings().height = 1080;
        s.settings().vsync = false;
        s.settings().quality = "low";
        s.settings().steering = "tilt";
        ASSERT_TRUE(s.save());
    }
    UserSettingsStore again(path);
    const UserSettings& s = again.settings();
    EXPECT_FLOAT_EQ(s.masterVolume, 0.3f);
    EXPECT_FLOAT_EQ(s.musicVolume, 0.6f);
    EXPECT_FLOAT_EQ(s.effectsVolume, 0.2f);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_FALSE(s.vsync);
    EXPECT_EQ(s.quality, "low");
    EXPECT_EQ(s.steering, "tilt");
    // No temporary file may remain beside the settings once a save has succeeded.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// The copies moved aside: settings.json.damaged-YYYYMMDD-HHMMSS[-N], with their contents.
std::vector<std::string> damagedCopies(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("settings.json.damaged-", 0) == 0) {
            // The contents are collected, not the names, because the time stamp in a name cannot
            // be predicted.
            std::ifstream in(e.path());
            std::stringstream ss;
            ss << in.rdbuf();
            out.push_back(ss.str());
        }
    // Directory order is unspecified; sorting lets callers compare against a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(UserSettingsTest, ADamagedFileIsMovedAsideAndTheDefaultsApply) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the store opens the file.
    std::ofstream(path) << "{ not json";
    auto capture = std::make_shared<CaptureSink>();
    log::addSink(capture);
    UserSettingsStore s(path);
    // Removed before save() runs, so the line count below covers loading only.
    log::removeSink(capture);
    EXPECT_EQ(s.settings().quality, "high");
    EXPECT_EQ(damagedCopies(fs::path(path).parent_path()), std::vector<std::string>{"{ not json"});
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(capture->lines().size(), 1u);
    EXPECT_EQ(capture->lines()[0].level, LogLevel::Error);
    EXPECT_TRUE(s.save()) << "after moving the damaged file aside the settings are saved again";
}

// A second damaged file (in the same second, even) keeps the first copy: it gets a name of its
// own, whatever already stands at the first one.
TEST_F(UserSettingsTest, ASecondDamagedFileNeverReplacesTheFirstCopy) {
    const fs::path folder = fs::path(path).parent_path();
    fs::create_directories(folder);
    // The first two are broken JSON. The third parses, but its width is a string, and a wrong type
    // counts as damage just as bad syntax does.
    const char* texts[] = {"{ first", "[1, 2", "{\"width\": \"wide\"}"};
    for (const char* t : texts) {
        std::ofstream(path) << t;
        UserSettingsStore s(path);
        EXPECT_EQ(s.settings().width, 1280) << t;
    }
    // The order is that of the sorted contents: '[' comes before '{', and a space before a quote.
    EXPECT_EQ(damagedCopies(folder),
              (std::vector<std::string>{"[1, 2", "{ first", "{\"width\": \"wide\"}"}));
}

// Sizes are read as numbers before they become ints: 1e12 (or a value that an int conversion
// would wrap round to 1280) gives the default size and one line, never undefined behaviour.
TEST_F(UserSettingsTest, SizesOutsideAnIntOrTheScreenGiveTheDefaultSizeAndOneLine) {
    fs::create_directories(fs::path(path).parent_path());
    // 4294968576 is 2^32 + 1280 and -4294966576 is -2^32 + 720, so a wrapping conversion would
    // turn them into plausible sizes. A fraction such as 1920.5 is refused too. One bad side
    // discards both: 1920 with a height of 1e300 gives 1280 by 720, not 1920 by 720.
    const char* files[] = {
        R"({"width": 1e12, "height": 720})",       R"({"width": -1e12})",
        R"({"width": 4294968576, "height": 720})", R"({"width": 1920.5, "height": 1080})",
        R"({"width": 1920, "height": 1e300})",     R"({"width": 1920, "height": -4294966576})",
    };
    for (const char* text : files) {
        std::ofstream(path) << text;
        auto capture = std::make_shared<CaptureSink>();
        log::addSink(capture);
        UserSettingsStore s(path);
        log::removeSink(capture);
        EXPECT_EQ(s.settings().width, 1280) << text;
        EXPECT_EQ(s.settings().height, 720) << text;
        ASSERT_EQ(capture->lines().size(), 1u) << text;
        EXPECT_NE(capture->lines()[0].text.find("out of range"), std::string::npos)
            << capture->lines()[0].text;
        EXPECT_TRUE(fs::exists(path)) << "a well-formed file stays where it is";
    }
    // 1e300 is far above the largest float, so narrowing it before a range check would be
    // undefined as well.
    std::ofstream(path) << R"({"masterVolume": 1e300})";
    EXPECT_EQ(UserSettingsStore(path).settings().masterVolume, 1.0f);
}

// A folder we may not enter, or a file we may not read: the game starts with the defaults in
// memory, says so once however often the file is asked for, and never writes over the file.
TEST_F(UserSettingsTest, AnUnreadableFileOrFolderIsLeftAloneAndTheRunKeepsDefaults) {
    struct Case {
        const char* name;
        fs::perms folder, file;
    };
    const Case cases[] = {
        {"untraversable folder", fs::perms::none, fs::perms::owner_read | fs::perms::owner_write},
        {"unreadable file", fs::perms::owner_all, fs::perms::none},
        {"unreadable and unwritable file", fs::perms::owner_read | fs::perms::owner_exec,
         fs::perms::none},
    };
    const std::string mine = R"({"quality": "low", "width": 1920, "height": 1080})";
    const fs::path folder = fs::path(path).parent_path();
    for (const Case& c : cases) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        // Empties the folder so that a file left by the previous case cannot affect this one.
        for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
        std::ofstream(path) << mine;
        // The file's mode is set before the folder's: once the folder cannot be entered, the file
        // can no longer be reached by its path.
        fs::permissions(path, c.file);
        fs::permissions(folder, c.folder);
        // The body hands its findings back as text in run.report, so all values are packed into
        // one JSON object and checked out here, where a failure can name the case.
        const ChildRun run = runWithModeBitsEnforced(dir, [&] {
            auto capture = std::make_shared<CaptureSink>();
            log::addSink(capture);
            UserSettingsStore first(path);
            UserSettingsStore second(path);  // a run reads the file twice
            // Changed so that save() has something new to write; it must still refuse and return
            // false.
            first.settings().quality = "medium";
            const bool saved = first.save();
            log::removeSink(capture);
            std::string said;
            for (const LogLine& l : capture->lines()) said += l.text + "\n";
            return nlohmann::json{
                {"quality", second.settings().quality},   {"width", second.settings().width},
                {"memoryOnly", first.keptInMemoryOnly()}, {"saved", saved},
                {"lines", capture->lines().size()},       {"said", said}}
                .dump();
        });
        // Undone in the reverse order, folder first, since the file is reachable only through it.
        // This comes before the skip and the assertions, so that leaving early still lets TearDown
        // delete the folder.
        fs::permissions(folder, fs::perms::owner_all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        if (!run.enforced)
            GTEST_SKIP() << "mode bits are not enforced here, even without "
                            "CAP_DAC_OVERRIDE";
        ASSERT_TRUE(run.exitedNormally) << c.name << ": " << run.report;
        const auto r = nlohmann::json::parse(run.report);
        EXPECT_EQ(r["quality"], "high") << c.name;
        EXPECT_EQ(r["width"], 1280) << c.name;
        EXPECT_EQ(r["memoryOnly"], true) << c.name;
        EXPECT_EQ(r["saved"], false) << c.name;
        // Two stores read the file and one tried to save, yet a single line is allowed, so the
        // message is limited per run and not per store.
        EXPECT_EQ(r["lines"], 1) << c.name << ": " << r["said"];
        EXPECT_NE(r["said"].get<std::string>().find("cannot be read"), std::string::npos)
            << r["said"];
        std::ifstream in(path);
        std::stringstream now;
        now << in.rdbuf();
        EXPECT_EQ(now.str(), mine) << c.name << ": the player's file is untouched";
        EXPECT_TRUE(damagedCopies(folder).empty()) << c.name << ": nothing is moved aside";
    }
}

TEST_F(UserSettingsTest, OutOfRangeValuesAreBroughtBack) {
    fs::create_directories(fs::path(path).parent_path());
    // The volume 7 comes back as 1.0. Width 5 and height 99999 are replaced by the default size,
    // and the unknown words by the default quality and steering.
    std::ofstream(path) << R"({"masterVolume": 7, "width": 5, "height": 99999,
                              "quality": "ultra", "steering": "joystick"})";
    UserSettingsStore s(path);
    EXPECT_EQ(s.settings().masterVolume, 1.0f);
    EXPECT_EQ(s.settings().width, 1280);
    EXPECT_EQ(s.settings().height, 720);
    EXPECT_EQ(s.settings().quality, "high");
    EXPECT_EQ(s.settings().steering, "buttons");
}

struct SteeringCase {
    const char* mode;
    bool wheel, tilt;
};

// One engine serves all three modes, so each call also has to clear the flag set by the one
// before, as when "wheel" gives way to "tilt". The flags are static and outlive the test; with
// "buttons" last, both end up false.
TEST_F(UserSettingsTest, ApplyingSetsTheMasterVolumeAndTheSteeringFlags) {
    Engine engine;
    for (const SteeringCase& c :
         {SteeringCase{"wheel", true, false}, SteeringCase{"tilt", false, true},
          SteeringCase{"buttons", false, false}}) {
        UserSettings s;
        s.masterVolume = 0.5f;
        s.steering = c.mode;
        applyUserSettings(engine, s);
        EXPECT_EQ(engine.audio().masterVolume(), 0.5f);
        EXPECT_EQ(VehicleSettings::steerByWheel, c.wheel) << c.mode;
        EXPECT_EQ(VehicleSettings::steerByTilt, c.tilt) << c.mode;
    }
}

// Music and effects each have their own volume: a source plays at its own volume times the one
// of its kind (the master volume is on the listener, for both).
TEST_F(UserSettingsTest, MusicAndEffectsSourcesFollowTheirOwnVolume) {
    Engine engine;
    GameObject* tune = engine.createObject("Tune");
    auto* music = tune->addComponent<AudioSource>();
    music->music = true;
    music->volume = 0.5f;
    // The music flag is not set on this source, so it counts as an effect.
    auto* click = engine.createObject("Click")->addComponent<AudioSource>();
    click->volume = 0.8f;
    UserSettings s;
    s.musicVolume = 0.4f;
    s.effectsVolume = 0.5f;
    applyUserSettings(engine, s);
    // 0.5 x 0.4 = 0.2 for the music and 0.8 x 0.5 = 0.4 for the click. Both sources existed before
    // the settings were applied, so the new volumes reach sources already in the scene.
    EXPECT_FLOAT_EQ(music->mixedVolume(), 0.2f);
    EXPECT_FLOAT_EQ(click->mixedVolume(), 0.4f);
    s.musicVolume = 0.0f;
    applyUserSettings(engine, s);
    EXPECT_FLOAT_EQ(music->mixedVolume(), 0.0f);
    EXPECT_FLOAT_EQ(click->mixedVolume(), 0.4f);
}

TEST_F(UserSettingsTest, ConfigFolderFollowsXdg) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned. After that, old only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(defaultUserSettingsPath(), "/tmp/xdg-test/quorvane/settings.json");
    // The environment belongs to the whole process, so later tests must find it as it was,
    // including unset.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace qv
