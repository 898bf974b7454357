// The headless script's click step goes through the UI's routing, as a finger would.
#include "app/runner.h"
#include "app/ui_install.h"
#include "platform/core/reflection.h"
#include "ui_fixture.h"

namespace qv::test {
namespace {

// Builds a small HUD with one button that can be clicked and several objects that cannot, each for
// a different reason.
class ClickStepTest : public ::testing::Test {
protected:
    ClickStepTest() {
        registerUiTypes(Registry::get());
        EngineConfig cfg;
        cfg.input = std::make_unique<ScriptedInput>();
        engine = std::make_unique<Engine>(std::move(cfg));
        installUi(*engine);
        // Pause hangs from the top right corner, 10 in from both edges and 80 wide, so its centre
        // lies 50 from each. Panel fills the whole canvas and comes after Pause, so once active it
        // lies over that centre.
        buildFromJson(*engine, R"({"objects": [
          {"id": "c", "name": "HUD", "components": [{"type": "Canvas"}]},
          {"id": "pause", "name": "Pause", "parent": "c", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0],
              "pivot": [1, 0], "anchoredPosition": [-10, 10], "sizeDelta": [80, 80]}},
            {"type": "Image"}, {"type": "Button"}]},
          {"id": "next", "name": "Next", "parent": "c", "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [200, 80]}},
            {"type": "Image"}, {"type": "Button", "fields": {"interactable": false}}]},
          {"id": "panel", "name": "Panel", "parent": "c", "active": false, "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
              "sizeDelta": [0, 0]}},
            {"type": "Image", "fields": {"color": [0, 0, 0, 0.6]}}]},
          {"id": "hidden", "name": "Hidden", "parent": "c", "active": false, "components": [
            {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
          {"id": "label", "name": "Label", "parent": "c", "components": [
            {"type": "RectTransform"}, {"type": "Text", "fields": {"text": "hi"}}]}
        ]})");
        // Counts the clicks that really reach the button, so a test can tell a routed click from a
        // step that merely reports success.
        engine->find("HUD/Pause")->getComponent<Button>()->addListener([this] { ++pauses; });
        engine->frame();
    }
    // Uses a new runner for each script, so line numbers start at 1 every time. If loading fails
    // the script is not run, and either failure leaves its text in error.
    bool run(const std::string& script, std::string& error) {
        ScriptRunner r(*engine);
        return r.loadText(script, error) && r.run(error);
    }
    std::unique_ptr<Engine> engine;
    int pauses = 0;
};

TEST_F(ClickStepTest, ClicksAnInteractableButtonAtItsCentre) {
    std::string error;
    ASSERT_TRUE(run(R"({"step": "click", "object": "HUD/Pause"})", error)) << error;
    EXPECT_EQ(pauses, 1);
}

TEST_F(ClickStepTest, RefusesWhatAPlayerCouldNotClick) {
    struct Case {
        const char* object;
        const char* message;
    };
    // Hidden must be reported as inactive and not as missing, so the step has to find inactive
    // objects too.
    const Case cases[] = {
        {"HUD/Next", "not interactable"},
        {"HUD/Hidden", "not active"},
        {"HUD/Label", "not a button"},
        {"HUD/Nothing", "no object 'HUD/Nothing'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(
            run(std::string(R"({"step": "click", "object": ")") + c.object + "\"}", error));
        EXPECT_NE(error.find(c.message), std::string::npos) << c.object << ": " << error;
        EXPECT_NE(error.find("script line 1"), std::string::npos) << error;
    }
    // A panel switched on over the HUD takes the click.
    engine->find("HUD/Panel", true)->setActive(true);
    std::string error;
    // Panel has an Image but no Button: a plain picture on top is enough to block the click.
    EXPECT_FALSE(run(R"({"step": "click", "object": "HUD/Pause"})", error));
    EXPECT_NE(error.find("covered at its centre by 'HUD/Panel'"), std::string::npos) << error;
    // Covers every attempt above: a refused step must not press the button as well.
    EXPECT_EQ(pauses, 0);
}

}  // namespace
}  // namespace qv::test
