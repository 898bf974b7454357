// Keys of the player's own: throttle moved to "i" on the controls screen, the game started
// again on the same data folder, level 1 driven with "i" held (and not with the "w" it
// replaced), and the pause key pausing the race.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "e2e/binary_run.h"

namespace qv {
namespace {

using namespace e2e;

class Controls : public ::testing::Test {
protected:
    void SetUp() override { dir_ = freshTestDir(); }
    void TearDown() override { fs::remove_all(dir_); }

    // One run of the game on the test's data folder; the script's last dump is read back.
    Json play(const std::string& name, const std::string& args, const std::string& script) {
        const fs::path file = dir_ / (name + ".jsonl"), dump = dir_ / (name + ".json");
        std::ofstream(file) << script << "{\"step\":\"dump\",\"file\":\"" << dump.string()
                            << "\"}\n";
        const BinaryRun run = runBinary(dir_,
                                        "--headless --data-dir " + quoted(dir_.string()) + " " +
                                            args + " --script " + quoted(file.string()),
                                        {.mergeOutput = true});
        EXPECT_EQ(run.status, 0) << run.out;
        return fs::exists(dump) ? readJson(dump) : Json();
    }
    static float speedOf(const Json& dump, const std::string& path) {
        for (const Json& b : dump["physics"]["bodies"])
            if (b["path"] == path)
                return std::hypot(b["velocity"][0].get<float>(), b["velocity"][2].get<float>());
        ADD_FAILURE() << "no body " << path;
        return 0;
    }
    fs::path dir_;
};

TEST_F(Controls, ThrottleRemappedToIDrivesLevelOneAfterARestart) {
    const Json menu =
        play("remap", "",
             "{\"step\":\"wait_scene\",\"scene\":\"mainmenu\",\"timeout\":10}\n"
             "{\"step\":\"wait\",\"seconds\":4}\n"
             "{\"step\":\"click\",\"object\":\"MenuCanvas/MenuPanel/SettingsButton\"}\n"
             "{\"step\":\"click\",\"object\":"
             "\"MenuCanvas/SettingPanel/SettingPanelBox/SettingControls\"}\n"
             "{\"step\":\"click\",\"object\":"
             "\"MenuCanvas/ControlsPanel/ControlsPanelBox/ChangeThrottle\"}\n"
             "{\"step\":\"press\",\"key\":\"i\"}\n");
    const Json* keys = dumpObject(menu, "MenuCanvas/ControlsPanel/ControlsPanelBox/ThrottleKeys");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ((*keys)["text"], "I, UP");
    EXPECT_EQ(readJson(dir_ / "settings.json")["keys"]["throttle"], (Json{"i", "up"}));

    // A new run reads the keys back: "i" drives, "w" no longer does. The countdown lets the
    // cars go 4.2 s in.
    const std::string level = "--scene scene1 --level 1";
    const Json withI = play("drive_i", level,
                            "{\"step\":\"wait\",\"seconds\":4.5}\n"
                            "{\"step\":\"hold\",\"key\":\"i\",\"seconds\":3}\n"
                            "{\"step\":\"press\",\"key\":\"escape\"}\n"
                            "{\"step\":\"frames\",\"count\":2}\n");
    EXPECT_GT(speedOf(withI, "car1"), 8.0f) << "m/s after 3 s with the throttle key held";
    EXPECT_EQ(withI["timeScale"], 0.0) << "the pause key paused the race";
    const Json* pause = dumpObject(withI, "panels/pausepanel");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ((*pause)["activeInHierarchy"], true);

    const Json withW = play("drive_w", level,
                            "{\"step\":\"wait\",\"seconds\":4.5}\n"
                            "{\"step\":\"hold\",\"key\":\"w\",\"seconds\":3}\n");
    EXPECT_LT(speedOf(withW, "car1"), 1.0f) << "w is no throttle key any more";
}

}  // namespace
}  // namespace qv
