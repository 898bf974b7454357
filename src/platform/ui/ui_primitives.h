#pragma once
// The UI as flat primitives for a renderer: rounded (optionally textured) rectangles and glyph
// quads from a baked font atlas, in screen pixels with the origin top-left, in draw order. A
// renderer uploads the atlases once (and again when `serial` changes) and draws the primitives;
// it needs no knowledge of layout or text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/ui_system.h"

namespace qv {

struct UiPrimitive {
    enum class Kind { Rect, Glyph } kind = Kind::Rect;
    glm::vec2 min{0}, max{0};
    Color color{1};
    float cornerRadius = 0;        // Rect: pixels
    std::string texture;           // Rect: a named texture, "" for plain colour
    float rotationDegrees = 0;     // Rect: clockwise about its centre (the steering wheel)
    int atlas = -1;                // Glyph: index into UiText::atlases()
    glm::vec2 uvMin{0}, uvMax{0};  // Glyph: atlas coordinates 0..1
};

// The font and the atlases glyphs are drawn from: several baked sizes, so small and large text
// both stay sharp; each text uses the smallest atlas at least its size (else the largest).
class UiText {
public:
    explicit UiText(std::shared_ptr<const Font> font, std::vector<float> sizes = {18, 36, 72});
    const std::vector<FontAtlas>& atlases() const { return atlases_; }
    // Measures as the glyphs are placed (for UISystem::setTextMeasurer).
    std::shared_ptr<TextMeasurer> measurer() const;
    std::uint64_t serial() const { return serial_; }
    int atlasFor(float px) const;

private:
    std::shared_ptr<const Font> font_;
    std::vector<FontAtlas> atlases_;
    std::uint64_t serial_ = 1;
};

// Rectangles for images and glyph quads for text lines. Without a UiText (no font), text gives
// no primitives.
std::vector<UiPrimitive> buildUiPrimitives(const std::vector<UIDrawItem>& items,
                                           const UiText* text);

}  // namespace qv
