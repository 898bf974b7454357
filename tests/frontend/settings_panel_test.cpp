// The settings panel as a player uses it: every choice steps both ways, volumes stop at the
// ends, display choices go to the window at once (or the panel says when they apply), the vsync
// shown is the one the driver gave, and a reset asks first.
#include "frontend/settings_panel.h"

#include <string>

#include "platform/audio/audio.h"
#include "platform/services/user_settings.h"
#include "platform/ui/graphic.h"
#include "platform/window/display_control.h"
#include "support/game_fixture.h"

namespace qv {
namespace {

using namespace qv::testing;

// Each test drives a real SettingsPanel through its public methods and reads the outcome back from
// the texts the panel writes, the settings file on disk, the audio system or the window modes that
// the fake display records.
class SettingsPanelTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Json fields = Json::object();
        Json objects = Json::array();
        // One name serves as both field and object: "volume" gets a text object called volume and
        // the reference "@volume#Text", so shown("volume") reads what the panel wrote through that
        // field.
        for (const char* f : {"volume", "music", "effects", "fullscreen", "resolution", "vsync",
                              "quality", "steering", "note"}) {
            fields[f] = std::string("@") + f + "#Text";
            objects.push_back(textObject(f));
        }
        // Without "#Text" the reference stands for the whole object, which the panel shows and
        // hides.
        fields["resetPanel"] = "@Reset";
        objects.push_back(object("Reset"));
        objects.push_back(object("Panel", Json::array({component("settingspanel", fields)})));
        scene("menu", objects);
    }
    // Boots with a settings file of its own and, when given, a window's display control.
    void start(std::shared_ptr<FixedDisplayControl> display = nullptr) {
        boot("menu");
        settings = std::make_shared<UserSettingsStore>((assets / "settings.json").string());
        // The services go in after boot() but before frame(): the panel starts in that first frame
        // and fills its texts from them.
        engine->provide<UserSettingsStore>(settings);
        if (display) engine->provide<DisplayControl>(display);
        engine->frame();
    }
    SettingsPanel& panel() { return *comp<SettingsPanel>("Panel"); }
    std::string shown(const std::string& field) { return comp<Text>(field)->text; }
    // Opens the file with a second store instead of asking the one in use, so a check passes only
    // when the change has reached the disk.
    UserSettings saved() const {
        return UserSettingsStore((assets / "settings.json").string()).settings();
    }
    std::shared_ptr<UserSettingsStore> settings;
};

TEST_F(SettingsPanelTest, VolumesStepByTenthsBothWaysAndStopAtTheEnds) {
    start();
    // Ties each text to its two step methods and to the audio getter they must move, so a mix-up
    // between, say, music and effects fails under the field's name.
    struct Volume {
        const char* field;
        void (SettingsPanel::*down)();
        void (SettingsPanel::*up)();
        float (AudioSystem::*heard)() const;
    } volumes[] = {
        {"volume", &SettingsPanel::volumeDown, &SettingsPanel::volumeUp,
         &AudioSystem::masterVolume},
        {"music", &SettingsPanel::musicDown, &SettingsPanel::musicUp, &AudioSystem::musicVolume},
        {"effects", &SettingsPanel::effectsDown, &SettingsPanel::effectsUp,
         &AudioSystem::effectsVolume}};
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.field);
        EXPECT_EQ(shown(v.field), "100%");
        (panel().*v.up)();
        EXPECT_EQ(shown(v.field), "100%") << "past the top";
        (panel().*v.down)();
        EXPECT_EQ(shown(v.field), "90%") << "the first step down is a tenth";
        EXPECT_FLOAT_EQ((engine->audio().*v.heard)(), 0.9f);
        // From 90%, nine steps reach 0% and the other three press against the bottom. One step up
        // must then give 10%, which shows that surplus presses are not stored up below zero.
        for (int i = 0; i < 12; ++i) (panel().*v.down)();
        EXPECT_EQ(shown(v.field), "0%");
        (panel().*v.up)();
        EXPECT_EQ(shown(v.field), "10%");
    }
    const UserSettings s = saved();
    EXPECT_FLOAT_EQ(s.masterVolume, 0.1f);
    EXPECT_FLOAT_EQ(s.musicVolume, 0.1f);
    EXPECT_FLOAT_EQ(s.effectsVolume, 0.1f);
}

TEST_F(SettingsPanelTest, ListsStepBothWaysAndWrapRound) {
    start();
    panel().previousQuality();
    EXPECT_EQ(shown("quality"), "MEDIUM");
    panel().nextQuality();
    // The step before this one returned from MEDIUM to the value the panel began with; this one
    // passes the end of the list and lands on LOW.
    panel().nextQuality();
    EXPECT_EQ(shown("quality"), "LOW");
    panel().previousSteering();
    EXPECT_EQ(shown("steering"), "TILT");
    panel().nextSteering();
    EXPECT_EQ(shown("steering"), "BUTTONS");
    EXPECT_EQ(saved().quality, "low");
}

TEST_F(SettingsPanelTest, DisplayChoicesComeFromTheDisplayAndApplyAtOnce) {
    auto display = std::make_shared<FixedDisplayControl>();
    display->offered = {{1024, 768}, {1280, 720}, {1920, 1080}, {2560, 1080}};
    start(display);
    EXPECT_EQ(shown("note"), "CHANGES APPLY AT ONCE");
    panel().nextResolution();
    EXPECT_EQ(shown("resolution"), "1920x1080");
    // Exactly one entry: starting the panel applies nothing, and one choice makes one apply.
    ASSERT_EQ(display->applied.size(), 1u);
    EXPECT_EQ(display->applied.back(), (WindowMode{1920, 1080, false, true}));
    // Two steps back from 1920x1080 pass 1280x720 and reach 1024x768, the first size offered, so
    // the step after them has to wrap.
    panel().previousResolution();
    panel().previousResolution();
    EXPECT_EQ(shown("resolution"), "1024x768");
    panel().previousResolution();
    EXPECT_EQ(shown("resolution"), "2560x1080") << "the list wraps round";
    panel().toggleFullscreen();
    EXPECT_EQ(display->applied.back(), (WindowMode{2560, 1080, true, true}));
    // A volume is no display change: the window is left alone.
    const std::size_t applies = display->applied.size();
    panel().volumeDown();
    EXPECT_EQ(display->applied.size(), applies);
}

TEST_F(SettingsPanelTest, WithoutAWindowThePanelSaysWhenDisplayChoicesApply) {
    start();
    EXPECT_EQ(shown("note"), "RESOLUTION, FULLSCREEN AND VSYNC APPLY AT THE NEXT START");
    panel().nextResolution();
    EXPECT_EQ(shown("resolution"), "1600x900");  // the usual sizes stand in for the display's
    EXPECT_EQ(saved().width, 1600);
}

TEST_F(SettingsPanelTest, VsyncShowsWhatTheDriverGave) {
    struct Case {
        bool available, asked;
        const char *value, *note;
    } cases[] = {
        {true, true, "ON", "CHANGES APPLY AT ONCE"},
        {true, false, "OFF", "CHANGES APPLY AT ONCE"},
        {false, true, "NOT AVAILABLE", "THE DRIVER GIVES NO VSYNC: THE GAME PACES ITS FRAMES"},
        {false, false, "OFF", "CHANGES APPLY AT ONCE"},
    };
    for (const Case& c : cases) {
        auto display = std::make_shared<FixedDisplayControl>();
        display->vsyncAvailable = c.available;
        start(display);
        // The rounds share one settings file, so a round may begin with the answer the last one
        // saved. Toggling only on a difference reaches the wanted value from either state.
        if (settings->settings().vsync != c.asked) panel().toggleVsync();
        EXPECT_EQ(shown("vsync"), c.value) << c.available << c.asked;
        EXPECT_EQ(shown("note"), c.note) << c.available << c.asked;
    }
}

TEST_F(SettingsPanelTest, ResetToDefaultsAsksFirst) {
    auto display = std::make_shared<FixedDisplayControl>();
    start(display);
    // The scene does not mark this object inactive, so the panel itself must hide it when it
    // starts.
    EXPECT_FALSE(active("Reset"));
    panel().musicDown();
    panel().nextResolution();
    panel().askReset();
    EXPECT_TRUE(active("Reset"));
    EXPECT_EQ(shown("music"), "90%") << "asking changes nothing yet";
    panel().cancelReset();
    EXPECT_FALSE(active("Reset"));
    // Cancelling withdraws only the question; the volume step made before it stays saved.
    EXPECT_FLOAT_EQ(saved().musicVolume, 0.9f);
    panel().askReset();
    panel().confirmReset();
    EXPECT_FALSE(active("Reset"));
    EXPECT_EQ(shown("music"), "100%");
    EXPECT_EQ(shown("resolution"), "1280x720");
    EXPECT_FLOAT_EQ(saved().musicVolume, 1.0f);
    EXPECT_EQ(saved().width, 1280);
    // The reset must reach the window too, not just the texts and the file.
    EXPECT_EQ(display->applied.back(), (WindowMode{1280, 720, false, true}));
}

}  // namespace
}  // namespace qv
