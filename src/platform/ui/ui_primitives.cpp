#include "platform/ui/ui_primitives.h"

#include <algorithm>

namespace qv {

UiText::UiText(std::shared_ptr<const Font> font, std::vector<float> sizes)
    : font_(std::move(font)) {
    std::sort(sizes.begin(), sizes.end());
    for (float s : sizes) atlases_.push_back(font_->bakeAtlas(s));
}

int UiText::atlasFor(float px) const {
    for (std::size_t i = 0; i < atlases_.size(); ++i)
        if (atlases_[i].pixelHeight >= px) return static_cast<int>(i);
    return static_cast<int>(atlases_.size()) - 1;
}

std::shared_ptr<TextMeasurer> UiText::measurer() const {
    return std::make_shared<FontMeasurer>(font_);
}

namespace {

void appendGlyphs(const UIDrawItem& item, const UiText& text, glm::vec2 offset, Color color,
                  std::vector<UiPrimitive>& out) {
    const int index = text.atlasFor(item.fontPixels);
    if (index < 0) return;
    const FontAtlas& a = text.atlases()[static_cast<std::size_t>(index)];
    const float k = item.fontPixels / a.pixelHeight;
    const glm::vec2 texel(1.0f / static_cast<float>(a.width), 1.0f / static_cast<float>(a.height));
    for (const TextLine& line : item.lines) {
        glm::vec2 pen = line.origin + offset;
        for (std::size_t i = 0; i < line.text.size();) {
            const char32_t cp = nextCodepoint(line.text, i);
            const Glyph* g = a.glyph(cp);
            if (!g) g = a.glyph(U'?');  // outside the atlas
            if (!g) continue;
            if (g->x1 > g->x0 && g->y1 > g->y0) {  // spaces have no quad
                UiPrimitive p;
                p.kind = UiPrimitive::Kind::Glyph;
                p.min = pen + glm::vec2(g->xoff, g->yoff) * k;
                p.max = p.min + glm::vec2(g->x1 - g->x0, g->y1 - g->y0) * k;
                p.uvMin = glm::vec2(g->x0, g->y0) * texel;
                p.uvMax = glm::vec2(g->x1, g->y1) * texel;
                p.atlas = index;
                p.color = color;
                out.push_back(p);
            }
            pen.x += g->advance * k;
        }
    }
}

// The outline is the text drawn twice in the rim colour, offset to the lower right and the upper
// left, then the text itself on top: a dark edge on both sides of every stroke at three times the
// glyph fill of plain text (software GL pays for every blended pixel), and no second font atlas.
void appendText(const UIDrawItem& item, const UiText& text, std::vector<UiPrimitive>& out) {
    if (item.outline.a > 0 && item.outlinePixels > 0) {
        const float d = item.outlinePixels;
        const glm::vec2 around[2] = {{d, d}, {-d, -d}};
        for (const glm::vec2& o : around) appendGlyphs(item, text, o, item.outline, out);
    }
    appendGlyphs(item, text, glm::vec2(0), item.color, out);
}

}  // namespace

std::vector<UiPrimitive> buildUiPrimitives(const std::vector<UIDrawItem>& items,
                                           const UiText* text) {
    std::vector<UiPrimitive> out;
    for (const UIDrawItem& item : items) {
        if (item.color.a <= 0) continue;  // fully transparent: nothing to see
        if (item.kind == UIDrawItem::Kind::Image) {
            UiPrimitive p;
            p.min = item.rect.min;
            p.max = item.rect.max();
            p.color = item.color;
            p.cornerRadius =
                std::min(item.cornerRadius, 0.5f * std::min(item.rect.size.x, item.rect.size.y));
            p.texture = item.texture;
            p.rotationDegrees = item.rotationDegrees;
            out.push_back(std::move(p));
        } else if (text) {
            appendText(item, *text, out);
        }
    }
    return out;
}

}  // namespace qv
