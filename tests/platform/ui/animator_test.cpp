/*
 * Flips boolean Animator parameters, steps the engine through the slides and fades that follow,
 * and checks where the animated objects end up. The fixture loads two full-size views under one
 * Animator and runs a frame, which puts the tracks at their "false" ends before a test changes
 * anything. After that a test calls setBool and advances time, then reads the positions or asks
 * the UI which button is under the screen centre. The remaining tests feed broken tracks to the
 * scene parser and build an Animator in code.
 */
#include "platform/ui/animator.h"

#include "platform/core/reflection.h"
#include "ui_fixture.h"

namespace qv::test {
namespace {

// Two views of level buttons side by side; "Arrow" slides the first out left and the second in.
constexpr const char* kLevelViews = R"({"objects": [
  {"id": "c", "name": "Canvas", "components": [{"type": "Canvas"}]},
  {"id": "views", "name": "Views", "parent": "c", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"type": "Animator", "fields": {
      "parameters": {"Arrow": false},
      "tracks": [
        {"parameter": "Arrow", "target": "@view1", "property": "anchoredPosition",
         "whenFalse": [0, 0], "whenTrue": [-1280, 0], "duration": 0.5},
        {"parameter": "Arrow", "target": "@view2", "property": "anchoredPosition",
         "whenFalse": [1280, 0], "whenTrue": [0, 0], "duration": 0.5}]}}]},
  {"id": "view1", "name": "View1", "parent": "views", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
      "anchoredPosition": [0, 0]}}]},
  {"id": "view2", "name": "View2", "parent": "views", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
      "anchoredPosition": [0, 0]}}]},
  {"id": "l1", "name": "Level01", "parent": "view1", "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
    {"type": "Image"}, {"type": "Button"}]},
  {"id": "l9", "name": "Level09", "parent": "view2", "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
    {"type": "Image"}, {"type": "Button"}]}
]})";

class AnimatorTest : public UiTest {
protected:
    // Does not call the base SetUp, so engine and canvasObj must already exist when this runs.
    void SetUp() override {
        canvasObj->setActive(false);  // this test builds its own canvas
        buildFromJson(*engine, kLevelViews);
        animator = engine->find("Canvas/Views")->getComponent<Animator>();
        view1 = engine->find("Canvas/Views/View1")->getComponent<RectTransform>();
        view2 = engine->find("Canvas/Views/View2")->getComponent<RectTransform>();
        level1 = engine->find("Canvas/Views/View1/Level01")->getComponent<Button>();
        level9 = engine->find("Canvas/Views/View2/Level09")->getComponent<Button>();
        // The scene data puts both views at 0,0. This frame is what moves view2 out to its
        // whenFalse place at 1280,0.
        engine->frame();  // start: views placed for "Arrow" false
    }
    // Lays the UI out first, so the hit test sees the views where the tracks have just put them.
    // Gives null when nothing is hit or when the handler is not a Button.
    Button* buttonAtCentre() {
        ui->layout();
        Component* c = nullptr;
        ui->handlerAt({640, 360}, &c);
        return dynamic_cast<Button*>(c);
    }
    Animator* animator = nullptr;
    RectTransform *view1 = nullptr, *view2 = nullptr;
    Button *level1 = nullptr, *level9 = nullptr;
};

TEST_F(AnimatorTest, ArrowSlidesTheViews) {
    EXPECT_EQ(view2->anchoredPosition, glm::vec2(1280, 0)) << "placed at once on start";
    EXPECT_FALSE(animator->inTransition());
    EXPECT_EQ(buttonAtCentre(), level1);

    animator->setBool("Arrow", true);
    EXPECT_TRUE(animator->getBool("Arrow"));
    engine->runSeconds(0.25);  // halfway
    EXPECT_TRUE(animator->inTransition());
    // The two bounds leave 100 units free at either end: view1 must be well under way, but the
    // shape of the curve is not fixed.
    EXPECT_LT(view1->anchoredPosition.x, -100);
    EXPECT_GT(view1->anchoredPosition.x, -1180);
    // With the same progress p, view1 is at -1280p and view2 at 1280 - 1280p, which stay 1280
    // apart. At p = 0.5 they are at -640 and 640.
    EXPECT_NEAR(view2->anchoredPosition.x - view1->anchoredPosition.x, 1280, 1e-2)
        << "the views move together";
    // 0.25 + 0.3 = 0.55 s, just past the 0.5 s duration, so both views must now rest exactly on
    // their end values.
    engine->runSeconds(0.3);
    EXPECT_FALSE(animator->inTransition());
    EXPECT_EQ(view1->anchoredPosition, glm::vec2(-1280, 0));
    EXPECT_EQ(view2->anchoredPosition, glm::vec2(0, 0));
    EXPECT_EQ(buttonAtCentre(), level9);

    // Back again, turned round half way: it heads back from where it is, without a jump.
    animator->setBool("Arrow", false);
    engine->runSeconds(0.1);
    const float mid = view1->anchoredPosition.x;
    EXPECT_GT(mid, -1280);
    animator->setBool("Arrow", true);
    engine->frame();
    // At an even pace a 1/60 s frame covers about 43 units (1280 / 0.5 / 60). The 120 leaves room
    // for easing, but not for a slide that restarts from the whenFalse end.
    EXPECT_NEAR(view1->anchoredPosition.x, mid, 120);
    engine->runSeconds(0.6);
    EXPECT_EQ(view1->anchoredPosition, glm::vec2(-1280, 0));
}

TEST_F(AnimatorTest, SlidesWhileTheGameIsPausedAndIgnoresUnknownNames) {
    auto sink = std::make_shared<CaptureSink>();
    log::addSink(sink);
    // Stops scaled time. The slide must run on unscaled time, or view2 would still be at 1280
    // after the 0.6 s below.
    engine->setTimeScale(0);
    animator->setBool("Arrow", true);
    animator->setBool("Arow", true);  // a typo names nothing
    engine->runSeconds(0.6);
    log::removeSink(sink);
    EXPECT_EQ(view2->anchoredPosition, glm::vec2(0, 0));
    EXPECT_FALSE(animator->getBool("Arow"));
    EXPECT_TRUE(sink->contains("Animator on 'Views': no parameter 'Arow'"));
    // Setting the value it already has changes nothing.
    animator->setBool("Arrow", true);
    // Checked without a frame in between: a repeated value must not start the half second again.
    EXPECT_FALSE(animator->inTransition());
}

TEST(AnimatorData, BadTracksFailTheSceneLoad) {
    // There is no fixture here to register the UI types, and the parser needs them to know what an
    // Animator is.
    registerUiTypes(Registry::get());
    struct Case {
        const char* tracks;
        const char* message;
    };
    // Each message is only a fragment to look for in the error, so the rest of the wording may
    // change freely.
    const Case cases[] = {
        {R"([{"parameter": "Arrow", "property": "wobble"}])", "unknown animated property"},
        {R"([{"property": "alpha"}])", "needs a \"parameter\""},
        {R"([{"parameter": "Arrow", "property": "alpha", "whenTrue": "x"}])", "colour"},
        {R"([{"parameter": "Arrow", "property": "alpha", "target": "@nobody"}])", "unknown object"},
    };
    for (const Case& c : cases) {
        // "Arrow" is declared as a parameter in the wrapper, so the only thing wrong in each case
        // is its track.
        const std::string text =
            std::string(R"({"objects": [{"id": "a", "name": "A", "components": [
            {"type": "Animator", "fields": {"parameters": {"Arrow": false}, "tracks": )") +
            c.tracks + "}}]}]}";
        std::string error;
        auto spec = parseSceneJson(nlohmann::json::parse(text), "t.json", "t", error);
        EXPECT_FALSE(spec) << c.tracks;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(UiTest, AnimatorFadesAndScalesItsOwnObject) {
    GameObject* o = element("Badge", nullptr, {0, 0}, {100, 100});
    auto* a = o->addComponent<Animator>();
    // The parameter has to be declared before setBool can use it; an undeclared name is only
    // logged.
    a->parameters.values["Shown"] = false;
    // The empty target means the Animator's own object. The value is a vec4 for every property,
    // and alpha shows up in the Image's color.a.
    a->tracks.push_back(AnimatorTrack{"Shown", {}, "alpha", glm::vec4(0), glm::vec4(1), 0.2f});
    a->tracks.push_back(
        AnimatorTrack{"Shown", {}, "scale", glm::vec4(0.5f, 0.5f, 1, 0), glm::vec4(1), 0.0f});
    // The first frame applies the "false" ends: alpha 0 and scale 0.5.
    engine->frame();
    EXPECT_FLOAT_EQ(o->getComponent<Image>()->color.a, 0);
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 0.5f);
    a->setBool("Shown", true);
    // No frame runs between setBool and this check, so the zero-length track must be applied
    // inside setBool itself.
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.0f) << "a zero duration jumps at once";
    engine->runSeconds(0.25);
    EXPECT_FLOAT_EQ(o->getComponent<Image>()->color.a, 1);
}

}  // namespace
}  // namespace qv::test
