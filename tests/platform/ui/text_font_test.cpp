/*
 * Lays out, decodes and measures text, first with estimated glyph widths, so that the expected
 * positions can be worked out by hand, then with a real font. Layout asks a measurer for its
 * widths, so the same layoutText runs on the estimate and on a loaded font. The failure tests
 * check both the refused result and the words in the error string.
 */
#include <fstream>

#include "platform/core/reflection.h"
#include "platform/ui/font.h"
#include "ui_fixture.h"

namespace qv::test {
namespace {

TEST(TextLayout, WrapsAlignsAndBreaks) {
    EstimateMeasurer m;   // 0.55 px per glyph, 0.3 per space; line height 1.2 px
    const float px = 20;  // glyph 11, space 6
    const Rect r{{100, 100}, {120, 200}};
    struct Case {
        const char* what;
        std::string text;
        TextAnchor align;
        bool wrap;
        std::vector<std::string> lines;
    };
    // The box is 120 wide. "Total Score 5000" needs 116 + 6 + 44 = 166, so it breaks before the
    // last word. Ten letters take 110 and an eleventh would make 121, so the long word is cut
    // after J.
    const Case cases[] = {
        {"fits on one line", "Play", TextAnchor::UpperLeft, true, {"Play"}},
        {"wraps at spaces",
         "Total Score 5000",
         TextAnchor::UpperLeft,
         true,
         {"Total Score", "5000"}},  // "Total Score" is 10 * 11 + 6 = 116 wide
        {"no wrap keeps one line",
         "Total Score 5000",
         TextAnchor::UpperLeft,
         false,
         {"Total Score 5000"}},
        {"newline always breaks",
         "Level\nComplete",
         TextAnchor::MiddleCenter,
         false,
         {"Level", "Complete"}},
        {"a word wider than the box is cut",
         "ABCDEFGHIJKLMN",
         TextAnchor::UpperLeft,
         true,
         {"ABCDEFGHIJ", "KLMN"}},
        {"empty text is one empty line", "", TextAnchor::MiddleCenter, true, {""}},
    };
    for (const Case& c : cases) {
        auto lines = layoutText(c.text, r, px, c.align, c.wrap, 1.0f, m);
        // A mismatch has to end the test here: the loop below indexes the expected lines by the
        // actual count and could read past their end.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i]) << c.what;
            // Unwrapped text may overflow, as the line of 166 does, so the limit is checked for
            // wrapped cases.
            if (c.wrap) EXPECT_LE(lines[i].width, r.size.x + 1e-3) << c.what;
        }
    }
    struct Place {
        TextAnchor align;
        float x, baseline;  // of the line "Play" (44 wide, 24 high, ascent 16)
    };
    // The box spans x 100 to 220 and y 100 to 300. Centred, x is 100 + (120 - 44) / 2 = 138 and
    // the baseline 100 + (200 - 24) / 2 + 16 = 204. At the lower right they are 220 - 44 = 176 and
    // 300 - 24 + 16 = 292.
    const Place places[] = {
        {TextAnchor::UpperLeft, 100, 116},  {TextAnchor::MiddleCenter, 138, 204},
        {TextAnchor::LowerRight, 176, 292}, {TextAnchor::UpperCenter, 138, 116},
        {TextAnchor::MiddleLeft, 100, 204},
    };
    for (const Place& p : places) {
        auto lines = layoutText("Play", r, px, p.align, true, 1.0f, m);
        EXPECT_FLOAT_EQ(lines[0].origin.x, p.x) << textAnchorName(p.align);
        EXPECT_FLOAT_EQ(lines[0].origin.y, p.baseline) << textAnchorName(p.align);
    }
}

TEST(TextData, AlignmentNamesAndStateDump) {
    // The JSON below refers to component types by name, so they are registered before it is read.
    registerUiTypes(Registry::get());
    Engine engine;
    buildFromJson(engine, R"({"objects": [{"id": "t", "name": "Score", "components": [
        {"type": "RectTransform"},
        {"type": "Text", "fields": {"text": "1200", "alignment": "lowerRight", "fontSize": 40,
                                     "color": "#ffcc00"}}]}]})");
    Text* t = engine.find("Score")->getComponent<Text>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->alignment, TextAnchor::LowerRight);
    EXPECT_EQ(t->fontSize, 40);
    t->setText("1300");
    ASSERT_TRUE(t->displayedText());
    EXPECT_EQ(*t->displayedText(), "1300");
    std::string error;
    // One unknown alignment name refuses the whole scene.
    auto bad = parseSceneJson(nlohmann::json::parse(R"({"objects": [{"id": "t", "name": "T",
        "components": [{"type": "Text", "fields": {"alignment": "centre"}}]}]})"),
                              "t.json", "t", error);
    EXPECT_FALSE(bad);
    EXPECT_NE(error.find("middleCenter"), std::string::npos) << error;
}

TEST(Utf8, DecodesAndSurvivesBadBytes) {
    struct Case {
        std::string s;
        std::vector<char32_t> cps;
    };
    // Broken bytes give one U+FFFD and the character after them survives. The literal after \xFF
    // is split because "a" is a hex digit and would otherwise join the escape.
    const Case cases[] = {
        {"Ab", {U'A', U'b'}},
        {"\xC3\xA9t\xC3\xA9", {0xE9, U't', 0xE9}},  // été
        {"\xE2\x82\xAC", {0x20AC}},                 // euro sign
        {"\xF0\x9F\x8F\x81", {0x1F3C1}},            // chequered flag
        {"\xC3", {0xFFFD}},                         // cut short
        {"\xE2\x82Z", {0xFFFD, U'Z'}},              // broken sequence
        {"\xFF"
         "a",
         {0xFFFD, U'a'}},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got;
        // nextCodepoint moves i itself, so it has to advance on bad bytes too or this loop would
        // not end.
        for (std::size_t i = 0; i < c.s.size();) got.push_back(nextCodepoint(c.s, i));
        EXPECT_EQ(got, c.cps);
    }
}

TEST(Font, DejaVuSansFromFontconfig) {
    std::string error;
    auto font = Font::loadDefault(error);
    ASSERT_TRUE(font) << error;
    EXPECT_GT(font->width("WWW", 20), font->width("iii", 20) * 2);
    EXPECT_NEAR(font->width("Play", 40), 2 * font->width("Play", 20), 0.01);
    // Baselines a font size apart (DejaVu has no extra line gap), the ascent inside it.
    EXPECT_NEAR(font->lineHeight(20), 20, 2);
    EXPECT_GT(font->ascent(20), 12);
    EXPECT_LT(font->ascent(20), 20);
    const FontAtlas atlas = font->bakeAtlas(32);
    ASSERT_GT(atlas.width, 0);
    const Glyph* a = atlas.glyph(U'A');
    ASSERT_TRUE(a);
    EXPECT_EQ(atlas.glyph(U'\x1F'), nullptr);
    EXPECT_EQ(atlas.glyph(0x20AC), nullptr);
    EXPECT_TRUE(atlas.glyph(0xE9));  // é is in the atlas
    int covered = 0;
    // The glyph's box is half open and the pixels lie row by row, atlas.width to a row.
    for (int y = a->y0; y < a->y1; ++y)
        for (int x = a->x0; x < a->x1; ++x)
            covered += atlas.pixels[static_cast<std::size_t>(y) * atlas.width + x] > 128;
    EXPECT_GT(covered, 20) << "the glyph was drawn into the atlas";
    EXPECT_GT(a->advance, 10);
    // Measuring with the font lays text out as drawn.
    FontMeasurer m(std::shared_ptr<const Font>(std::move(font)));
    // The font has been moved into the measurer, so the local pointer is empty from here on.
    auto lines = layoutText("Level Complete", Rect{{0, 0}, {100, 100}}, 24, TextAnchor::UpperLeft,
                            true, 1.0f, m);
    EXPECT_EQ(lines.size(), 2u);
}

TEST(Font, MissingFamilyOrFileNamesTheProblem) {
    std::string error;
    EXPECT_TRUE(findFontFile("Quorvane No Such Family", error).empty());
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
    // Cleared so that the next search cannot match text left by the previous call.
    error.clear();
    EXPECT_FALSE(Font::load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    const std::string junk = std::string(QV_BUILD_DIR) + "/not_a_font.ttf";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(junk) << "not a font";
    error.clear();
    EXPECT_FALSE(Font::load(junk, error));
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
}

}  // namespace
}  // namespace qv::test
