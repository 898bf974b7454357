#include "support/recorder.h"
#include "ui_fixture.h"

namespace qv::test {
namespace {

TEST_F(UiTest, OverlappingPanelsTopmostTakesThePointer) {
    std::vector<std::string> clicks;
    // Two panels overlapping in x 300..400; B is created later, so it lies on top.
    GameObject* a = element("A", nullptr, {100, 100}, {300, 200});
    GameObject* b = element("B", nullptr, {300, 100}, {300, 200});
    button("ButtonA", a, {150, 50}, {140, 60}, &clicks);  // spans 250..390 on screen
    button("ButtonB", b, {10, 50}, {100, 60}, &clicks);   // spans 310..410

    struct Case {
        glm::vec2 at;
        const char* expect;  // "" : no click
    };
    const Case cases[] = {
        {{260, 180}, "ButtonA"},                    // only A's button there
        {{350, 180}, "ButtonB"},                    // both buttons: B's is on top
        {{395, 180}, "ButtonB"}, {{320, 120}, ""},  // panel B, above both buttons
        {{305, 180}, ""},                           // A's button, covered by panel B
        {{50, 50}, ""},                             // nothing there
    };
    for (const Case& c : cases) {
        clicks.clear();
        mouseClick(c.at);
        if (*c.expect) {
            ASSERT_EQ(clicks.size(), 1u) << c.at.x << "," << c.at.y;
            EXPECT_EQ(clicks[0], c.expect) << c.at.x << "," << c.at.y;
        } else {
            EXPECT_TRUE(clicks.empty()) << c.at.x << "," << c.at.y << " got " << clicks[0];
        }
    }
    // Switching panel B off uncovers A's button.
    b->setActive(false);
    clicks.clear();
    mouseClick({305, 180});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "ButtonA");
}

TEST_F(UiTest, CanvasSortOrderAndRaycastTargets) {
    std::vector<std::string> clicks;
    button("Under", nullptr, {0, 0}, {200, 200}, &clicks);
    // A later canvas, created first but sorted above: its overlay covers the button.
    GameObject* topCanvas = engine->createObject("Overlay");
    topCanvas->addComponent<Canvas>()->sortOrder = 5;
    canvas->sortOrder = 0;
    GameObject* cover = element("Cover", topCanvas, {0, 0}, {100, 100});
    mouseClick({50, 50});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(ui->hitTest({50, 50}), cover->getComponent<Image>());
    // A decoration that does not catch pointers lets the click through.
    cover->getComponent<Image>()->raycastTarget = false;
    mouseClick({50, 50});
    EXPECT_EQ(clicks.size(), 1u);
    // A disabled canvas neither draws nor blocks.
    cover->getComponent<Image>()->raycastTarget = true;
    topCanvas->getComponent<Canvas>()->setEnabled(false);
    mouseClick({50, 50});
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(UiTest, ClickFiresOnReleaseInsideThePressedButton) {
    std::vector<std::string> clicks;
    Button* b = button("B", nullptr, {100, 100}, {100, 100}, &clicks);
    button("Other", nullptr, {300, 100}, {100, 100}, &clicks);
    struct Case {
        glm::vec2 down, up;
        int clicks;
    };
    const Case cases[] = {
        {{150, 150}, {150, 150}, 1}, {{150, 150}, {190, 110}, 1},  // moved, still inside
        {{150, 150}, {250, 150}, 0},                               // dragged off
        {{150, 150}, {350, 150}, 0},  // released over another button: neither clicks
        {{50, 50}, {150, 150}, 0},    // pressed outside
    };
    for (const Case& c : cases) {
        clicks.clear();
        input->mouse = c.down;
        input->mouseDown = true;
        engine->frame();
        EXPECT_TRUE(clicks.empty()) << "a press alone never clicks";
        input->mouse = c.up;
        engine->frame();  // drag
        input->mouseDown = false;
        engine->frame();
        EXPECT_EQ(static_cast<int>(clicks.size()), c.clicks)
            << c.down.x << "->" << c.up.x << "," << c.up.y;
    }
    // Hover and pressed looks follow the mouse.
    input->mouse = {150, 150};
    engine->frame();
    EXPECT_EQ(b->state(), Button::State::Highlighted);
    input->mouseDown = true;
    engine->frame();
    EXPECT_EQ(b->state(), Button::State::Pressed);
    input->mouseDown = false;
    input->mouse = {10, 10};
    engine->frame();
    EXPECT_EQ(b->state(), Button::State::Normal);
}

TEST_F(UiTest, NotInteractableBlocksTheClickAndWhatLiesUnder) {
    std::vector<std::string> clicks;
    button("Below", nullptr, {100, 100}, {100, 100}, &clicks);
    Button* top = button("Top", nullptr, {100, 100}, {100, 100}, &clicks);
    top->setInteractable(false);
    mouseClick({150, 150});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(top->state(), Button::State::Disabled);
    // Greyed out while held: releasing does not click either.
    top->setInteractable(true);
    input->mouse = {150, 150};
    input->mouseDown = true;
    engine->frame();
    top->setInteractable(false);
    input->mouseDown = false;
    engine->frame();
    EXPECT_TRUE(clicks.empty());
    top->setInteractable(true);
    mouseClick({150, 150});
    EXPECT_EQ(clicks, std::vector<std::string>{"Top"});
}

TEST_F(UiTest, TouchesAreSeparatePointersAndSwitchingAPanelOffEndsAPress) {
    std::vector<std::string> clicks;
    GameObject* panel = element("Panel", nullptr, {0, 0}, {1280, 720});
    button("Left", panel, {0, 0}, {200, 200}, &clicks);
    button("Right", panel, {1000, 0}, {200, 200}, &clicks);
    input->touch(1, {100, 100}, Touch::Phase::Began);
    input->touch(2, {1100, 100}, Touch::Phase::Began);
    engine->frame();
    input->touch(2, {1100, 100}, Touch::Phase::Ended);
    engine->frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"Right"});
    // Finger 1 still holds Left; the panel goes away and comes back before it lifts.
    panel->setActive(false);
    engine->frame();
    panel->setActive(true);
    input->touch(1, {100, 100}, Touch::Phase::Ended);
    engine->frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"Right"});
    // A finger that disappears without ending is cancelled, not clicked.
    input->touch(3, {100, 100}, Touch::Phase::Began);
    engine->frame();
    input->touches.clear();
    engine->frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"Right"});
}

// A handler target for scene bindings.
class ClickLog : public Behaviour {
public:
    static std::vector<std::string>* log;
    void hit() { log->push_back("binding " + gameObject().name()); }
    void hide() { gameObject().setActive(false); }
    static void describe(ClassInfo<ClickLog>& c) {
        c.method("hit", &ClickLog::hit).method("hide", &ClickLog::hide);
    }
};
std::vector<std::string>* ClickLog::log = nullptr;

TEST_F(UiTest, BindingsFromSceneDataRunBeforeListenersAddedByCode) {
    registerType<ClickLog>("ClickLog");
    std::vector<std::string> log;
    ClickLog::log = &log;
    buildFromJson(*engine, R"({"objects": [
      {"id": "c", "name": "Menu", "components": [{"type": "Canvas"}]},
      {"id": "h1", "name": "First", "components": [{"type": "ClickLog"}]},
      {"id": "h2", "name": "Second", "components": [{"type": "ClickLog"}]},
      {"id": "b", "name": "Play", "parent": "c", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
          "pivot": [0, 0], "anchoredPosition": [10, 10], "sizeDelta": [100, 50]}},
        {"type": "Image", "fields": {"color": "#3366ff", "cornerRadius": 6}},
        {"type": "Button", "fields": {"onClick": [
          {"target": "@h1#ClickLog", "method": "hit"},
          {"target": "@h2#ClickLog", "method": "hit"}]}}]}
    ]})");
    GameObject* play = engine->find("Menu/Play");
    ASSERT_TRUE(play);
    Button* b = play->getComponent<Button>();
    // One listener adds another while the click runs: the new one waits for the next click.
    b->addListener([&] {
        log.push_back("listener 1");
        b->addListener([&] { log.push_back("listener 3"); });
    });
    b->addListener([&] { log.push_back("listener 2"); });
    mouseClick({60, 35});
    EXPECT_EQ(log, (std::vector<std::string>{"binding First", "binding Second", "listener 1",
                                             "listener 2"}));
    log.clear();
    // A bound target that was destroyed is skipped; the rest still run.
    engine->destroyImmediate(engine->find("Second"));
    b->removeAllListeners();
    b->addListener([&] { log.push_back("listener"); });
    mouseClick({60, 35});
    EXPECT_EQ(log, (std::vector<std::string>{"binding First", "listener"}));
}

TEST_F(UiTest, ABindingThatHidesItsOwnPanelEndsTheClickCleanly) {
    registerType<ClickLog>("ClickLog");
    std::vector<std::string> log;
    ClickLog::log = &log;
    GameObject* panel = element("Panel", nullptr, {0, 0}, {400, 400});
    Button* b = button("Close", panel, {0, 0}, {100, 100});
    auto* target = panel->addComponent<ClickLog>();
    MethodCall call;
    call.target.reset(target);
    call.method = "hide";
    call.info = Registry::get().find("ClickLog")->method("hide");
    b->onClick.push_back(call);
    mouseClick({50, 50});
    EXPECT_FALSE(panel->activeSelf());
    // Nothing of the hidden panel is hit any more, and the pointer holds nothing.
    EXPECT_EQ(ui->hitTest({50, 50}), nullptr);
    EXPECT_FALSE(ui->anyPointerOnUi());
}

// The UI keeps its canvases and buttons in lists as they come and go. A canvas made by game code
// during a frame is drawn in that frame and takes clicks; one switched off or destroyed during a
// frame is left out of that frame's picture and routes nothing afterwards.
TEST_F(UiTest, CanvasesMadeOrRemovedDuringAFrameAreDrawnAndRoutedAtOnce) {
    std::vector<std::string> clicks;
    auto drawn = [&] {
        std::vector<std::string> n;
        for (const UIDrawItem& i : ui->drawList()) n.push_back(i.graphic->gameObject().name());
        return n;
    };
    auto* script = engine->createObject("Script")->addComponent<Recorder>();
    std::vector<std::string> drawnLate;  // the picture as the render phase would see it
    script->onLateUpdate = [&](Recorder&) { drawnLate = drawn(); };
    GameObject* late = nullptr;
    script->onUpdate = [&](Recorder&) {
        if (late) return;
        late = engine->createObject("LateCanvas");
        late->addComponent<Canvas>()->sortOrder = 1;
        button("Late", late, {500, 300}, {100, 100}, &clicks);
    };
    engine->frame();
    EXPECT_EQ(drawnLate, std::vector<std::string>{"Late"}) << "made in update, drawn that frame";
    mouseClick({550, 350});
    EXPECT_EQ(clicks, std::vector<std::string>{"Late"});

    script->onUpdate = [&](Recorder&) { late->setActive(false); };
    engine->frame();
    EXPECT_TRUE(drawnLate.empty()) << "switched off in update";
    mouseClick({550, 350});
    EXPECT_EQ(clicks.size(), 1u);

    script->onUpdate = [&](Recorder&) { late->setActive(true); };
    engine->frame();
    EXPECT_EQ(drawnLate, std::vector<std::string>{"Late"}) << "back on";
    // The button's own click destroys its canvas: left out at once, though removed only at the
    // end of the frame.
    script->onUpdate = nullptr;
    Ref<GameObject> lateRef(late);
    late->transform().find("Late")->gameObject().getComponent<Button>()->addListener(
        [&] { engine->destroy(late); });
    mouseClick({550, 350});
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_TRUE(drawnLate.empty()) << "destroyed by its click";
    EXPECT_FALSE(lateRef);
    mouseClick({550, 350});
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_TRUE(drawn().empty());
}

// A UISystem added after the UI was built hears of every canvas and button already there.
TEST(UiSystemAddedLate, RoutesToWhatWasBuiltBeforeIt) {
    registerUiTypes(Registry::get());
    auto src = std::make_unique<PointerScript>();
    PointerScript* input = src.get();
    EngineConfig cfg;
    cfg.input = std::move(src);
    Engine engine(std::move(cfg));
    GameObject* c = engine.createObject("Canvas");
    c->addComponent<Canvas>();
    GameObject* b = engine.createObject("B", c);
    auto* rt = b->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0);
    rt->sizeDelta = {100, 100};
    b->addComponent<Image>();
    int clicks = 0;
    b->addComponent<Button>()->addListener([&] { ++clicks; });
    engine.frame();
    UISystem* ui = engine.addSystem(std::make_unique<UISystem>(engine));
    input->mouse = {50, 50};
    input->mouseDown = true;
    engine.frame();
    input->mouseDown = false;
    engine.frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui->drawList().size(), 1u);
}

}  // namespace
}  // namespace qv::test
