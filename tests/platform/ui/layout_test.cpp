/*
 * Checks how UI elements get their pixel rectangles and what the draw list then reports. The first
 * two tests are tables of pure arithmetic: the canvas scale for a screen size, and a rectangle
 * placed within a given parent. The fixture tests build elements on a live canvas, set a screen
 * size, and read back screen rectangles or draw items, so they cover nesting and scaling together.
 * Positions grow right and down from the top-left corner.
 */
#include "ui_fixture.h"

namespace qv::test {
namespace {

TEST(CanvasScale, FollowsTheReferenceResolution) {
    struct Case {
        glm::vec2 screen;
        float match;
        float scale;
    };
    // The width and height ratios to 1280x720 are blended by match: 0 follows width, 1 follows
    // height. For 2560x720 the ratios are 2 and 1, so match 0.5 gives 2^0.5 * 1^0.5 = 1.41421, not
    // the plain average 1.5.
    const Case cases[] = {
        {{1280, 720}, 0.5f, 1.0f},     {{2560, 1440}, 0.5f, 2.0f}, {{1920, 1080}, 0.0f, 1.5f},
        {{640, 360}, 1.0f, 0.5f},      {{2560, 720}, 0.0f, 2.0f},  {{2560, 720}, 1.0f, 1.0f},
        {{2560, 720}, 0.5f, 1.41421f},  // halfway in log space
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.match = c.match;
        EXPECT_NEAR(canvas.scaleFor(c.screen), c.scale, 1e-4)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

TEST(RectLayout, AnchorsPivotAndOffsets) {
    const Rect parent{{100, 50}, {400, 200}};
    struct Case {
        const char* what;
        glm::vec2 aMin, aMax, pivot, pos, size;
        Rect want;
    };
    // Size is the anchor span times the parent size plus sizeDelta, and the pivot point lands at
    // the anchor plus the position. Bottom-right: the parent ends at (500, 250), the pivot goes to
    // (495, 245), and taking off the size (30, 10) gives (465, 235). A negative size clamps to 0,
    // as in the last case.
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 40},
         {{250, 130}, {100, 40}}},
        {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 50}, {{110, 70}, {50, 50}}},
        {"bottom-right, pivot at its own corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-5, -5},
         {30, 10},
         {{465, 235}, {30, 10}}},
        {"stretched with a 10 unit margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {{110, 60}, {380, 180}}},
        {"bar along the top", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 30}, {{100, 50}, {400, 30}}},
        {"shrunk below nothing", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {-10, 5}, {{100, 50}, {0, 5}}},
    };
    for (const Case& c : cases) {
        RectTransform rt;
        rt.anchorMin = c.aMin;
        rt.anchorMax = c.aMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.pos;
        rt.sizeDelta = c.size;
        const Rect r = rt.layoutIn(parent);
        EXPECT_FLOAT_EQ(r.min.x, c.want.min.x) << c.what;
        EXPECT_FLOAT_EQ(r.min.y, c.want.min.y) << c.what;
        EXPECT_FLOAT_EQ(r.size.x, c.want.size.x) << c.what;
        EXPECT_FLOAT_EQ(r.size.y, c.want.size.y) << c.what;
    }
}

TEST_F(UiTest, NestedElementsScaleToTheScreen) {
    GameObject* panel = element("Panel", nullptr, {100, 100}, {400, 200});
    GameObject* inner = element("Inner", panel, {0, 0}, {0, 0});
    auto* rt = inner->getComponent<RectTransform>();
    rt->anchorMin = glm::vec2(0);
    rt->anchorMax = glm::vec2(1);  // fills the panel
    // Both axes double, so the scale is 2 whatever match is.
    ui->setScreenSize({2560, 1440});
    ui->layout();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    const Rect s = rt->screenRect();
    EXPECT_FLOAT_EQ(s.min.x, 200);
    EXPECT_FLOAT_EQ(s.min.y, 200);
    EXPECT_FLOAT_EQ(s.size.x, 800);
    EXPECT_FLOAT_EQ(s.size.y, 400);
    // A wider screen: the canvas grows in canvas units, anchored children follow its edge.
    auto* prt = panel->getComponent<RectTransform>();
    // With anchor and pivot both on the top-right corner, the panel's right edge must land on
    // pixel 1920 at any scale.
    prt->anchorMin = prt->anchorMax = glm::vec2(1, 0);
    prt->pivot = glm::vec2(1, 0);
    prt->anchoredPosition = glm::vec2(0);
    ui->setScreenSize({1920, 720});
    ui->layout();
    EXPECT_NEAR(prt->screenRect().max().x, 1920, 1e-3);
}

TEST_F(UiTest, ScaleOfTheTransformGrowsAboutThePivot) {
    GameObject* o = element("Grow", nullptr, {100, 100}, {100, 100});
    o->getComponent<RectTransform>()->pivot = glm::vec2(0.5f);
    // Moving the pivot to the centre would shift the element, so the position moves too and the
    // unscaled box stays at 100..200. Doubling about 150 then gives 50..250.
    o->getComponent<RectTransform>()->anchoredPosition = glm::vec2(150, 150);  // centre
    o->transform().setLocalScale({2, 2, 1});
    ui->layout();
    const Rect r = o->getComponent<RectTransform>()->screenRect();
    EXPECT_FLOAT_EQ(r.min.x, 50);
    EXPECT_FLOAT_EQ(r.size.x, 200);
}

TEST_F(UiTest, DrawListOrderAndLooks) {
    GameObject* back = element("Back", nullptr, {0, 0}, {200, 200});
    back->getComponent<Image>()->cornerRadius = 8;
    Button* b = button("Btn", back, {10, 10}, {100, 40});
    b->gameObject().getComponent<Image>()->color = Color(1, 0, 0, 1);
    auto* label = engine->createObject("Label", &b->gameObject());
    label->addComponent<RectTransform>()->anchorMax = glm::vec2(1);
    label->getComponent<RectTransform>()->anchorMin = glm::vec2(0);
    label->getComponent<RectTransform>()->sizeDelta = glm::vec2(0);
    label->addComponent<Text>()->text = "Play";
    GameObject* hidden = element("Hidden", nullptr, {0, 0}, {10, 10});
    hidden->setActive(false);

    ui->setScreenSize({2560, 1440});
    // No layout() call comes first, yet the items must already use the new scale of 2: radius 8
    // becomes 16.
    auto items = ui->drawList();
    ASSERT_EQ(items.size(), 3u);  // the inactive element draws nothing
    EXPECT_EQ(items[0].graphic->gameObject().name(), "Back");
    EXPECT_FLOAT_EQ(items[0].cornerRadius, 16);
    EXPECT_EQ(items[1].graphic->gameObject().name(), "Btn");
    EXPECT_EQ(items[2].kind, UIDrawItem::Kind::Text);
    EXPECT_FLOAT_EQ(items[2].fontPixels, 56);
    ASSERT_EQ(items[2].lines.size(), 1u);
    EXPECT_EQ(items[2].lines[0].text, "Play");
    // Copied out because items is reassigned below.
    const Color normal = items[1].color;

    b->setInteractable(false);
    items = ui->drawList();
    EXPECT_FALSE(items[1].interactable);
    EXPECT_LT(items[1].color.r, normal.r);  // greyed
    EXPECT_LT(items[1].color.a, normal.a);
    EXPECT_EQ(items[2].color, Color(1));  // the label keeps its colour
}

}  // namespace
}  // namespace qv::test
