#include "platform/services/user_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qv_settings_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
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
        s.settings().masterVolume = 0.3f;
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
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_FALSE(s.vsync);
    EXPECT_EQ(s.quality, "low");
    EXPECT_EQ(s.steering, "tilt");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(UserSettingsTest, ADamagedFileIsMovedAsideAndTheDefaultsApply) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "{ not json";
    auto capture = std::make_shared<CaptureSink>();
    log::addSink(capture);
    UserSettingsStore s(path);
    log::removeSink(capture);
    EXPECT_EQ(s.settings().quality, "high");
    EXPECT_TRUE(fs::exists(path + ".damaged"));
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(capture->lines().size(), 1u);
    EXPECT_EQ(capture->lines()[0].level, LogLevel::Error);
}

TEST_F(UserSettingsTest, OutOfRangeValuesAreBroughtBack) {
    fs::create_directories(fs::path(path).parent_path());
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

TEST_F(UserSettingsTest, ConfigFolderFollowsXdg) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(defaultUserSettingsPath(), "/tmp/xdg-test/quorvane/settings.json");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace qv
