#include "platform/ui/ui_primitives.h"
#include "ui_fixture.h"

namespace qv::test {
namespace {

class Primitives : public UiTest {
protected:
    void SetUp() override {
        std::string error;
        auto font = Font::loadDefault(error);
        ASSERT_TRUE(font) << error;
        text = std::make_unique<UiText>(std::shared_ptr<const Font>(std::move(font)));
        ui->setTextMeasurer(text->measurer());
    }
    Text* label(const std::string& s, glm::vec2 at, glm::vec2 size, float px) {
        GameObject* o = element("Label", nullptr, at, size, false);
        Text* t = o->addComponent<Text>();
        t->text = s;
        t->fontSize = px;
        return t;
    }
    std::vector<UiPrimitive> glyphs() {
        std::vector<UiPrimitive> out;
        for (auto& p : buildUiPrimitives(ui->drawList(), text.get()))
            if (p.kind == UiPrimitive::Kind::Glyph) out.push_back(p);
        return out;
    }
    std::unique_ptr<UiText> text;
};

TEST_F(Primitives, GlyphQuadsSitInsideTheTextRectangle) {
    label("Hi there", {100, 100}, {400, 100}, 28);
    const auto g = glyphs();
    ASSERT_EQ(g.size(), 7u);  // the space draws nothing
    EXPECT_EQ(g[0].atlas, text->atlasFor(28));
    EXPECT_EQ(text->atlases()[g[0].atlas].pixelHeight, 36);
    for (std::size_t i = 0; i < g.size(); ++i) {
        EXPECT_GE(g[i].min.x, 100);
        EXPECT_LE(g[i].max.x, 500);
        EXPECT_GE(g[i].min.y, 100);
        EXPECT_LE(g[i].max.y, 200);
        EXPECT_GE(g[i].uvMin.x, 0);
        EXPECT_LE(g[i].uvMax.x, 1);
        EXPECT_LT(g[i].uvMin.y, g[i].uvMax.y);
        if (i) EXPECT_GT(g[i].min.x, g[i - 1].min.x) << "left to right";
    }
    // Centred: the ink is balanced about the rectangle's middle (300), within a glyph.
    EXPECT_NEAR((g.front().min.x + g.back().max.x) / 2, 300, 8);
    // "H" is a capital: about 0.63 of the pixel height (which spans ascent to descent).
    EXPECT_NEAR(g[0].max.y - g[0].min.y, 0.63f * 28, 2);
}

TEST_F(Primitives, AnOutlineRingsEveryGlyphBeneathTheText) {
    Text* own = label("Go", {100, 100}, {400, 100}, 28);
    own->color = Color(1, 1, 1, 0.5f);
    own->outline = Color(0, 0, 0, 0.8f);
    own->outlineWidth = 3;
    const auto g = glyphs();
    ASSERT_EQ(g.size(), 2u * 3u);  // two rim copies and the glyph, for each of two glyphs
    const auto& fill = g[4];      // the text itself is drawn last, over its rim
    EXPECT_EQ(fill.color, own->color);
    float reach = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g[i].color, Color(0, 0, 0, 0.4f)) << "rim alpha follows the text's";
        if (g[i].uvMin == fill.uvMin) reach = std::max(reach, glm::length(g[i].min - fill.min));
    }
    EXPECT_NEAR(reach, 3.0f * std::sqrt(2.0f), 0.01f) << "the rim sits the outline width away on each axis";
}

TEST_F(Primitives, ACanvasOutlineReachesTextsWithoutTheirOwn) {
    struct Case {
        Color canvasOutline, textOutline;
        std::size_t glyphs;
        Color rim;
    };
    const Case cases[] = {
        {Color(0), Color(0), 1, Color(1)},                          // none anywhere: plain text
        {Color(0, 0, 0, 1), Color(0), 3, Color(0, 0, 0, 1)},        // the canvas's rim
        {Color(0, 0, 0, 1), Color(1, 0, 0, 1), 3, Color(1, 0, 0, 1)},  // the text's own wins
    };
    Text* t = label("H", {0, 0}, {200, 100}, 28);
    for (const Case& c : cases) {
        canvas->textOutline = c.canvasOutline;
        t->outline = c.textOutline;
        const auto g = glyphs();
        ASSERT_EQ(g.size(), c.glyphs);
        if (c.glyphs > 1) EXPECT_EQ(g[0].color, c.rim);
        EXPECT_EQ(g.back().color, t->color);
    }
}

TEST_F(Primitives, LargerTextLargerGlyphsAndUnknownCharactersShowAMark) {
    label("H\xE2\x82\xAC", {0, 0}, {600, 200}, 80);  // H and the euro sign (not in the atlas)
    const auto g = glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_NEAR(g[0].max.y - g[0].min.y, 0.63f * 80, 3);
    // The stand-in is the question mark's atlas cell.
    const FontAtlas& a = text->atlases()[g[1].atlas];
    const Glyph* q = a.glyph(U'?');
    EXPECT_FLOAT_EQ(g[1].uvMin.x, q->x0 / static_cast<float>(a.width));
}

TEST_F(Primitives, RectanglesKeepOrderLooksAndSkipInvisible) {
    GameObject* panel = element("Panel", nullptr, {0, 0}, {300, 40});
    panel->getComponent<Image>()->cornerRadius = 50;  // more than the bar is high
    panel->getComponent<Image>()->texture = "checker";
    GameObject* ghost = element("Ghost", nullptr, {0, 0}, {10, 10});
    ghost->getComponent<Image>()->color.a = 0;
    label("Go", {0, 0}, {300, 40}, 20);
    const auto all = buildUiPrimitives(ui->drawList(), text.get());
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0].kind, UiPrimitive::Kind::Rect);
    EXPECT_FLOAT_EQ(all[0].cornerRadius, 20);
    EXPECT_EQ(all[0].texture, "checker");
    EXPECT_EQ(all[1].kind, UiPrimitive::Kind::Glyph) << "the transparent image was skipped";
    // Without a font text gives nothing, and images still draw.
    EXPECT_EQ(buildUiPrimitives(ui->drawList(), nullptr).size(), 1u);
}

}  // namespace
}  // namespace qv::test
