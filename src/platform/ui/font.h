#pragma once
// Fonts for UI text: finds DejaVu Sans through fontconfig, loads it with stb_truetype and bakes
// a glyph atlas (one 8-bit coverage channel) that the renderer uploads as a texture. This file's
// .cpp holds the one stb_truetype implementation of the program.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_system.h"

namespace qv {

// The font file for a family through fontconfig. Fails (empty, with `error` set) when fontconfig
// hands back another family, as it does when the wanted one is missing; the message names the
// package that provides DejaVu Sans (fonts-dejavu-core).
std::string findFontFile(const std::string& family, std::string& error);

struct Glyph {
    // Atlas rectangle in pixels.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Quad offset from the pen position on the baseline, in atlas pixels (y down).
    float xoff = 0, yoff = 0;
    float advance = 0;  // pen advance in atlas pixels
};

struct FontAtlas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;            // width * height coverage, row 0 at the top
    float pixelHeight = 0;                       // the size glyphs were baked at
    float ascent = 0, descent = 0, lineGap = 0;  // at pixelHeight
    int firstCodepoint = 32;
    std::vector<Glyph> glyphs;  // firstCodepoint .. firstCodepoint + glyphs.size() - 1
    const Glyph* glyph(char32_t cp) const;
};

class Font {
public:
    // Loads a TrueType file; null with `error` set when it cannot be read or parsed.
    static std::unique_ptr<Font> load(const std::string& path, std::string& error);
    // DejaVu Sans through fontconfig.
    static std::unique_ptr<Font> loadDefault(std::string& error);
    ~Font();

    // Latin-1 printable glyphs baked at `pixelHeight` (drawn scaled for other sizes).
    FontAtlas bakeAtlas(float pixelHeight) const;

    float width(const std::string& utf8, float px) const;
    float ascent(float px) const;
    float lineHeight(float px) const;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Real advances for layout once a font is loaded.
class FontMeasurer : public TextMeasurer {
public:
    explicit FontMeasurer(std::shared_ptr<const Font> f) : font_(std::move(f)) {}
    float width(const std::string& s, float px) const override { return font_->width(s, px); }
    float lineHeight(float px) const override { return font_->lineHeight(px); }
    float ascent(float px) const override { return font_->ascent(px); }

private:
    std::shared_ptr<const Font> font_;
};

// Decodes one UTF-8 code point at `i`, advancing it; bad bytes read as U+FFFD.
char32_t nextCodepoint(const std::string& s, std::size_t& i);

}  // namespace qv
