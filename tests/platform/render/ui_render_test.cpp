// The UI drawn over the scene: text where its rectangle is, a disabled button greyed.
#include <gtest/gtest.h>

#include "platform/core/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "render_fixture.h"

namespace qv::test {
namespace {

class UiRender : public RenderFixture {
protected:
    UiRender() { size = {320, 180}; }  // canvas scale 0.25: text big enough to read

    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        RenderSettings::setSkybox(
            plainSky("t_sky_ui", {0.1f, 0.2f, 0.8f, 1}, {0.1f, 0.2f, 0.8f, 1}));
        addCamera("cam", {0, 0, 0}, {-80, 0, 0});  // nearly straight up: a plain blue sky
        canvas = engine->createObject("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
    }

    // A child element: anchors at the canvas corners given (0..1, y down), no extra size.
    GameObject* element(const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax) {
        GameObject* o = engine->createObject(name, canvas);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->sizeDelta = {0, 0};
        return o;
    }

    GameObject* canvas = nullptr;
};

// Share of pixels in a block that are near white.
float whiteShare(const FrameImage& img, int x0, int y0, int x1, int y1) {
    int white = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            if (glm::all(glm::greaterThan(glm::vec3(img.at(x, y)), glm::vec3(0.8f)))) ++white;
    return all ? float(white) / float(all) : 0.0f;
}

TEST_F(UiRender, TextIsVisibleWhereItIsPlaced) {
    GameObject* label = element("Label", {0.0f, 0.0f}, {0.5f, 0.5f});  // top-left quarter
    auto* text = label->addComponent<Text>();
    text->text = "HELLO 42";
    text->fontSize = 120;
    text->color = {1, 1, 1, 1};
    const FrameImage img = frame("text");
    // Rects are laid out in canvas units from the top-left: the label covers x 0..160, y 0..90.
    EXPECT_GT(whiteShare(img, 0, 0, 160, 90), 0.02f) << "glyph pixels inside the label";
    EXPECT_EQ(whiteShare(img, 170, 95, 320, 180), 0.0f) << "nothing outside it";
    EXPECT_EQ(whiteShare(img, 0, 100, 160, 180), 0.0f);
    // Moved to the bottom-right quarter, the glyphs follow.
    auto* rt = label->getComponent<RectTransform>();
    rt->anchorMin = {0.5f, 0.5f};
    rt->anchorMax = {1.0f, 1.0f};
    const FrameImage moved = frame("moved");
    EXPECT_EQ(whiteShare(moved, 0, 0, 155, 85), 0.0f);
    EXPECT_GT(whiteShare(moved, 160, 90, 320, 180), 0.02f);
}

TEST_F(UiRender, DisabledButtonIsDrawnDifferently) {
    GameObject* b = element("Play", {0.25f, 0.25f}, {0.75f, 0.75f});
    auto* image = b->addComponent<Image>();
    image->color = {1, 0.8f, 0.2f, 1};
    image->cornerRadius = 40;
    auto* button = b->addComponent<Button>();
    const glm::vec3 enabled = meanColor(frame("enabled"), 140, 80, 180, 100);
    EXPECT_LT(colorDistance(enabled, {1, 0.8f, 0.2f}), 0.05f);
    button->setInteractable(false);
    const glm::vec3 disabled = meanColor(frame("disabled"), 140, 80, 180, 100);
    EXPECT_GT(colorDistance(enabled, disabled), 0.2f);
    EXPECT_LT(disabled.r, enabled.r) << "greyed and dimmed";
    // Rounded corners: the rectangle's very corner shows the sky behind it.
    const glm::vec3 corner = meanColor(frame("corner"), 81, 46, 83, 48);
    EXPECT_GT(corner.b, corner.r);
}

}  // namespace
}  // namespace qv::test
