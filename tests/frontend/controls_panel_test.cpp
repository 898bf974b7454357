// The controls screen: a new key for an action is the next key pressed, shared keys are marked
// on both actions, Backspace keeps the old key, and every change is saved with the settings.
#include "frontend/controls_panel.h"

#include "platform/services/user_settings.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

// Each name is the stem of two scene objects, such as ThrottleKeys and ThrottleClash. The order is
// shared by the panel's two text lists and by the expected strings in the first test, so a new row
// has to go into the same place in each.
const char* const kRows[] = {"Throttle", "Brake", "Left", "Right", "Handbrake", "Pause"};

class ControlsPanelTest : public GameFixture {
protected:
    // Builds a one-panel scene in which every row has a text for its keys and one for its clash,
    // wired by "@Object#Text" references. The settings store is provided after boot but before the
    // first frame, so that frame already runs with it.
    void SetUp() override {
        GameFixture::SetUp();
        Json keys = Json::array(), clashes = Json::array();
        Json objects = Json::array({textObject("Prompt")});
        for (const char* r : kRows) {
            keys.push_back(std::string("@") + r + "Keys#Text");
            clashes.push_back(std::string("@") + r + "Clash#Text");
            objects.push_back(textObject(std::string(r) + "Keys"));
            objects.push_back(textObject(std::string(r) + "Clash"));
        }
        objects.push_back(object(
            "Controls", Json::array({component("controlspanel", {{"keyTexts", keys},
                                                                 {"conflictTexts", clashes},
                                                                 {"prompt", "@Prompt#Text"}})})));
        scene("menu", objects);
        boot("menu");
        settings = std::make_shared<UserSettingsStore>((assets / "settings.json").string());
        engine->provide<UserSettingsStore>(settings);
        engine->frame();
    }
    ControlsPanel& panel() { return *comp<ControlsPanel>("Controls"); }
    std::string shown(const std::string& id) { return comp<Text>(id)->text; }
    // One press followed by one frame, in which the panel gets to see the key.
    void press(const std::string& key) {
        input->pressOnce(key);
        engine->frame();
    }
    // Opens a second store on the same file, so the answer comes from disk and not from the
    // fixture's store in memory. The keys are returned by value because that store is gone when
    // the statement ends.
    std::vector<std::string> savedKeys(const std::string& action) {
        return UserSettingsStore((assets / "settings.json").string()).settings().keys[action];
    }
    std::shared_ptr<UserSettingsStore> settings;
};

TEST_F(ControlsPanelTest, ShowsEveryActionsKeys) {
    const char* const want[] = {"UP, W", "DOWN, S", "LEFT, A", "RIGHT, D", "SPACE", "ESCAPE, P"};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        EXPECT_EQ(shown(std::string(kRows[i]) + "Keys"), want[i]) << kRows[i];
        EXPECT_EQ(shown(std::string(kRows[i]) + "Clash"), "") << kRows[i];
    }
}

TEST_F(ControlsPanelTest, TheNextKeyPressedIsTheNewKeyAndIsSaved) {
    panel().rebindThrottle();
    engine->frame();
    EXPECT_TRUE(panel().waitingForKey());
    EXPECT_EQ(shown("ThrottleKeys"), "...");
    EXPECT_NE(shown("Prompt").find("PRESS A KEY FOR THROTTLE"), std::string::npos);
    press("i");
    EXPECT_FALSE(panel().waitingForKey());
    // The new key goes in front and the old first key moves to second place: "UP, W" with i
    // pressed becomes "I, UP", and W is dropped.
    EXPECT_EQ(shown("ThrottleKeys"), "I, UP");
    EXPECT_EQ(savedKeys("throttle"), (std::vector<std::string>{"i", "up"}));
    // Besides the text and the file, the bindings in use must have changed. The lambda builds an
    // input with nothing but i held, so no older key can make this pass.
    EXPECT_TRUE(activeKeyBindings().held(
        [] {
            Input in;
            in.setKey("i", true);
            return in;
        }(),
        DriveAction::Throttle));
}

TEST_F(ControlsPanelTest, ASharedKeyIsMarkedOnBothAndBackspaceKeepsTheOldKey) {
    panel().rebindBrake();
    engine->frame();
    // A is already the second key of Left, so giving it to Brake makes a clash. The key is still
    // accepted, and each row names the other action.
    press("a");
    EXPECT_EQ(shown("BrakeClash"), "ALSO STEER LEFT");
    EXPECT_EQ(shown("LeftClash"), "ALSO BRAKE / REVERSE");
    panel().rebindPause();
    engine->frame();
    press("backspace");
    EXPECT_FALSE(panel().waitingForKey());
    EXPECT_EQ(shown("PauseKeys"), "ESCAPE, P");
    // No frame runs after this call, so it has to refresh the texts and write the file itself.
    // With A back to Left alone, the clash text empties as well.
    panel().defaultKeys();
    EXPECT_EQ(shown("BrakeKeys"), "DOWN, S");
    EXPECT_EQ(shown("BrakeClash"), "");
    EXPECT_EQ(savedKeys("brake"), (std::vector<std::string>{"down", "s"}));
}

}  // namespace
}  // namespace qv
