/*
 * Finds a font file through fontconfig, loads it with stb_truetype, measures text and bakes a
 * glyph atlas. load() keeps the file bytes and the parsed info together in Impl, and the measuring
 * and baking methods read from there. Text is walked with nextCodepoint(), and sizes in font units
 * become pixels through one scale per pixel height. Failures in finding or loading come back as an
 * empty path or null, with the reason in error.
 */
#include "platform/ui/font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace qv {

// Decodes one UTF-8 character at i and moves i past it. i must be below s.size(). Bad input yields
// U+FFFD and still advances i, so a loop over the string always ends.
char32_t nextCodepoint(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        // A continuation byte with no lead, or a byte that can't start a sequence, is skipped
        // alone.
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size()) {  // cut short at the end of the string
            i = s.size();
            return 0xFFFD;
        }
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            i += k;  // resume at the byte that broke the sequence
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 starts with 3, then 3 * 64 + 0x29 gives
        // 0xE9, é.
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return cp;
}

namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

std::string findFontFile(const std::string& family, std::string& error) {
    const std::string missing = "font '" + family +
                                "' not found through fontconfig; install the package "
                                "fonts-dejavu-core";
    if (!FcInit()) {
        error = "fontconfig did not start; " + missing;
        return {};
    }
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pat) {
        error = missing;
        return {};
    }
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    // The match is a pattern of its own, so the query can go now and the match is destroyed
    // separately below.
    FcPatternDestroy(pat);
    std::string file;
    if (match) {
        // fontconfig always answers with something: accept it only if it is the family asked.
        FcChar8* fam = nullptr;
        FcChar8* path = nullptr;
        bool familyOk = false;
        // A font may list several family names, so each is compared, ignoring case, and one hit is
        // enough.
        for (int k = 0; FcPatternGetString(match, FC_FAMILY, k, &fam) == FcResultMatch; ++k)
            familyOk |= lower(reinterpret_cast<const char*>(fam)) == lower(family);
        if (familyOk && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        // fam and path point into the match, so the path has to be copied into file before this.
        FcPatternDestroy(match);
    }
    if (file.empty()) error = missing;
    return file;
}

// info points into data, so the bytes must stay in place, unchanged, for as long as the font is
// used.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units
};

// Defined here, where Impl is complete, because the unique_ptr needs its full type to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the font file '" + path + "'";
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font());
    f->impl_ = std::make_unique<Impl>();
    Impl& im = *f->impl_;
    im.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file has no bytes to look at, so it takes the same failure path as an unknown
    // format.
    const int offset = im.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(im.data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&im.info, im.data.data(), offset)) {
        error = "'" + path + "' is not a TrueType font";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&im.info, &im.ascent, &im.descent, &im.lineGap);
    return f;
}

std::unique_ptr<Font> Font::loadDefault(std::string& error) {
    const std::string file = findFontFile("DejaVu Sans", error);
    if (file.empty()) return nullptr;
    return load(file, error);
}

float Font::width(const std::string& s, float px) const {
    // Advances only, no kerning: the atlas places glyphs the same way, so measured and drawn
    // text agree.
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, px);
    float w = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = nextCodepoint(s, i);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &advance, &bearing);
        w += scale * static_cast<float>(advance);
    }
    return w;
}

float Font::ascent(float px) const {
    return stbtt_ScaleForPixelHeight(&impl_->info, px) * static_cast<float>(impl_->ascent);
}

// descent is negative below the baseline, so subtracting it adds its depth. The scale makes ascent
// minus descent equal px: with 1900, -480 and no gap, 24 px gives a line of 24.
float Font::lineHeight(float px) const {
    return stbtt_ScaleForPixelHeight(&impl_->info, px) *
           static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap);
}

const Glyph* FontAtlas::glyph(char32_t cp) const {
    // Signed arithmetic lets codes below the first come out negative and be refused. In an atlas
    // starting at 32, 'A' (65) is entry 33.
    const long k = static_cast<long>(cp) - firstCodepoint;
    if (k < 0 || k >= static_cast<long>(glyphs.size())) return nullptr;
    return &glyphs[static_cast<std::size_t>(k)];
}

FontAtlas Font::bakeAtlas(float pixelHeight) const {
    constexpr int kFirst = 32, kCount = 256 - 32;  // printable Latin-1 (and DEL, empty)
    FontAtlas a;
    a.pixelHeight = pixelHeight;
    a.firstCodepoint = kFirst;
    std::vector<stbtt_bakedchar> baked(kCount);
    // Grow the square until every glyph fits.
    for (int side = 256; side <= 4096; side *= 2) {
        a.width = a.height = side;
        a.pixels.assign(static_cast<std::size_t>(side) * side, 0);
        const int offset = stbtt_GetFontOffsetForIndex(impl_->data.data(), 0);
        // A positive result means all the glyphs fitted. Otherwise the next pass tries a square
        // twice as wide and high.
        if (stbtt_BakeFontBitmap(impl_->data.data(), offset, pixelHeight, a.pixels.data(), side,
                                 side, kFirst, kCount, baked.data()) > 0)
            break;
    }
    a.glyphs.resize(kCount);
    for (int i = 0; i < kCount; ++i) {
        const stbtt_bakedchar& b = baked[i];
        // The corners are pixels in the atlas, while xoff, yoff and xadvance place the glyph
        // relative to the pen position on the baseline.
        a.glyphs[i] = Glyph{b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance};
    }
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, pixelHeight);
    a.ascent = scale * static_cast<float>(impl_->ascent);
    a.descent = scale * static_cast<float>(impl_->descent);
    a.lineGap = scale * static_cast<float>(impl_->lineGap);
    return a;
}

}  // namespace qv
