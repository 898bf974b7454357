/*
 * Makes textures from JSON parameters or PNG pictures and reads them back on the CPU. For a
 * generated one, readParams() checks the parameters, texel() works out each pixel and put() stores
 * it as bytes; a PNG skips these steps, and both kinds end in buildMipmaps(), which halves the
 * picture down to 1x1. Noise depends just on coordinates and seed, so equal parameters give equal
 * pictures. The loaders return null and fill the error string on failure.
 */
#include "platform/render/texture.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "platform/core/assets.h"
#include "platform/render/asset_json.h"

#include <stb_image.h>

namespace qv {

namespace {
// Atomic, so textures constructed on different threads still get different serials.
std::atomic<std::uint64_t> nextSerial{1};

// Seed, x and y are each multiplied first and then combined, as * binds tighter than ^. The shifts
// and multiplications below spread a change in one input over the whole word; unsigned overflow
// wraps, so the result is repeatable.
std::uint32_t hash2(int x, int y, std::uint32_t seed) {
    std::uint32_t h =
        seed * 0x9E3779B9u ^ std::uint32_t(x) * 0x85EBCA6Bu ^ std::uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}
// Keeps the low 24 bits, which a float holds exactly, and divides by 2^24 - 1, so both 0 and 1 can
// come out.
float rand01(int x, int y, std::uint32_t seed) {
    return (hash2(x, y, seed) & 0xFFFFFF) / 16777215.0f;
}

// Value noise that tiles with period `period` cells, so textures repeat without seams.
float tiledNoise(float x, float y, int period, std::uint32_t seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    // The remainder of a negative number is negative in C++, hence the second round: with period
    // 4, cell -1 becomes 3 and cell 4 becomes 0. The last cell thus shares corners with the first.
    auto at = [&](int i, int j) {
        return rand01(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // These weights have zero slope at 0 and 1, so no crease shows where two cells meet.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Adds layers of noise, each with half the weight and twice the cells of the one before. The cell
// count is also the period, so each layer still repeats at u = 1 and v = 1. Dividing by the summed
// weights (0.9375 for four octaves) brings the result back to 0..1.
float fbm(float u, float v, int baseCells, int octaves, std::uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * tiledNoise(u * cells, v * cells, cells, seed + o * 101);
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

// A gradient through the listed colours at t in 0..1.
glm::vec4 ramp(const std::vector<glm::vec4>& colors, float t) {
    // With a single colour the index below would be -1.
    if (colors.size() == 1) return colors[0];
    t = std::clamp(t, 0.0f, 1.0f) * float(colors.size() - 1);
    // The min keeps i + 1 inside the list at t = 1. With three colours, t = 0.75 becomes 1.5 and
    // mixes colours 1 and 2 equally; t = 1 becomes 2 with i = 1, which gives the last colour
    // whole.
    const int i = std::min(int(t), int(colors.size()) - 2);
    return glm::mix(colors[i], colors[i + 1], t - i);
}

// Clamps before converting, because speckle and block shading can push a channel above 1, which
// does not fit a byte. 0.5 is stored as 128. The image must already have its full size.
void put(TextureImage& img, int x, int y, glm::vec4 c) {
    c = glm::clamp(c, 0.0f, 1.0f);
    auto* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
    for (int k = 0; k < 4; ++k) p[k] = std::uint8_t(std::lround(c[k] * 255.0f));
}

// The parameters of all generators together, so readParams() also checks values the chosen
// generator ignores. lineWidth and edgeOffset are fractions of the texture's width.
struct Params {
    int size = 128;
    std::uint32_t seed = 1;
    std::vector<glm::vec4> colors{glm::vec4(0.5f, 0.5f, 0.5f, 1), glm::vec4(0.6f, 0.6f, 0.6f, 1)};
    int cells = 4, octaves = 4;
    float contrast = 1.0f, speckle = 0.0f;
    int checks = 8;
    glm::vec4 lineColor{0.95f, 0.95f, 0.9f, 1};
    float lineWidth = 0.03f, edgeOffset = 0.06f;
    int dashes = 4;
    int blocks = 4;
};

glm::vec4 noiseTexel(const Params& p, float u, float v, int x, int y) {
    float n = fbm(u, v, p.cells, p.octaves, p.seed);
    // Contrast stretches the noise about its middle: at 2, a value of 0.7 becomes 0.9, and 0.75 or
    // more ends at 1.
    n = std::clamp((n - 0.5f) * p.contrast + 0.5f, 0.0f, 1.0f);
    glm::vec4 c = ramp(p.colors, n);
    // Varies by pixel, not by noise cell: a speckle of 0.2 scales the colour by 0.9 to 1.1. Alpha
    // is scaled along with it and so is set back to 1 below.
    if (p.speckle > 0) c *= 1.0f + p.speckle * (rand01(x, y, p.seed + 7) - 0.5f);
    c.a = 1;
    return c;
}

// Named once per texture, not compared as text for every pixel.
enum class Generator { Noise, Checker, Road, Tiles, Palette };

glm::vec4 texel(Generator kind, const Params& p, int x, int y) {
    // Sampling at pixel centres keeps u and v strictly between 0 and 1, so a product such as int(u
    // * checks) stays below checks.
    const float u = (x + 0.5f) / p.size, v = (y + 0.5f) / p.size;
    if (kind == Generator::Checker) {
        const int cx = int(u * p.checks), cy = int(v * p.checks);
        // The remainder lets a lone colour serve both kinds of square instead of reading past the
        // list.
        return p.colors[((cx + cy) & 1) ? 1 % p.colors.size() : 0];
    }
    if (kind == Generator::Palette) {
        // Flat swatches in a checks x checks grid, row by row: one texture colours many parts
        // of a mesh, so they draw in one call.
        const std::size_t cell = std::size_t(int(v * p.checks) * p.checks + int(u * p.checks));
        // With 8 checks and size 128, pixel (20, 40) falls in column 1 of row 2, which is cell 17.
        // Cells without a listed colour come out magenta.
        return cell < p.colors.size() ? p.colors[cell] : glm::vec4(1, 0, 1, 1);
    }
    glm::vec4 base = noiseTexel(p, u, v, x, y);
    if (kind == Generator::Road) {
        // Runs along v: edge lines near both sides, a dashed centre line.
        const float du = std::min(std::abs(u - p.edgeOffset), std::abs(u - (1 - p.edgeOffset)));
        // By default the edge lines cover u from 0.045 to 0.075 and from 0.925 to 0.955.
        const bool edge = du < p.lineWidth * 0.5f;
        // Each dash takes the first half of its share of v: with 4 dashes, 0 to 0.125 is painted
        // and 0.125 to 0.25 is a gap.
        const bool dash =
            std::abs(u - 0.5f) < p.lineWidth * 0.5f && std::fmod(v * p.dashes, 1.0f) < 0.5f;
        if (edge || dash) return p.lineColor;
    } else if (kind == Generator::Tiles) {
        // City ground: paving blocks with darker seams.
        const float bu = std::fmod(u * p.blocks, 1.0f), bv = std::fmod(v * p.blocks, 1.0f);
        // bu and bv run from 0 to 1 within a block, so the width is converted to block units: 0.03
        // with 4 blocks is 0.12 of a block. Seams lie on the low sides; the next block, or the
        // next repeat, closes the far sides.
        const float seam = p.lineWidth * p.blocks;
        if (bu < seam || bv < seam) return glm::vec4(glm::vec3(base) * 0.55f, 1);
        // int() drops the position inside the block, so a whole block shares one brightness from
        // 0.85 to 1.15.
        const float shade = 0.85f + 0.3f * rand01(int(u * p.blocks), int(v * p.blocks), p.seed);
        return glm::vec4(glm::vec3(base) * shade, 1);
    }
    return base;
}

// On false, p may be partly filled and must not be used.
bool readParams(const nlohmann::json& j, const std::string& file, Params& p, std::string& err) {
    int seed = int(p.seed);
    if (!readOptional(j, "size", p.size, file, err) || !readOptional(j, "seed", seed, file, err) ||
        !readOptional(j, "colors", p.colors, file, err) ||
        !readOptional(j, "cells", p.cells, file, err) ||
        !readOptional(j, "octaves", p.octaves, file, err) ||
        !readOptional(j, "contrast", p.contrast, file, err) ||
        !readOptional(j, "speckle", p.speckle, file, err) ||
        !readOptional(j, "checks", p.checks, file, err) ||
        !readOptional(j, "lineColor", p.lineColor, file, err) ||
        !readOptional(j, "lineWidth", p.lineWidth, file, err) ||
        !readOptional(j, "edgeOffset", p.edgeOffset, file, err) ||
        !readOptional(j, "dashes", p.dashes, file, err) ||
        !readOptional(j, "blocks", p.blocks, file, err))
        return false;
    // A negative seed is accepted and wraps: -1 becomes 4294967295.
    p.seed = std::uint32_t(seed);
    // Power-of-two sizes keep the mip chain exact and GLES happy with repeat wrapping.
    if (p.size < 2 || p.size > 2048 || (p.size & (p.size - 1))) {
        // A power of two shares no bit with the number below it: 128 & 127 is 0, while 96 & 95 is
        // 64.
        err = file + ": size must be a power of two from 2 to 2048";
        return false;
    }
    // A zero would break the arithmetic above: cells is a divisor in tiledNoise(), no octaves
    // would make fbm() divide 0 by 0, and an empty colour list gives ramp() and the checker
    // nothing to read.
    if (p.colors.empty() || p.cells < 1 || p.octaves < 1 || p.octaves > 8 || p.checks < 1 ||
        p.dashes < 1 || p.blocks < 1) {
        err = file + ": colors must not be empty; cells, octaves, checks, dashes, blocks >= 1";
        return false;
    }
    // Twice the largest size is finer than any texture shows, and keeps the cell arithmetic
    // (each octave doubles the noise cells, a palette cell is row * checks + column) well
    // inside an int.
    constexpr int kFinestGrid = 4096;
    // At the limit, the eighth octave has 4096 * 128 = 524288 cells and the last palette cell is
    // 4095 * 4096 + 4095 = 16777215.
    for (auto [key, value] : {std::pair<const char*, int>{"cells", p.cells},
                              {"checks", p.checks},
                              {"dashes", p.dashes},
                              {"blocks", p.blocks}})
        if (value > kFinestGrid) {
            err = file + ": " + key + " is " + std::to_string(value) + "; at most " +
                  std::to_string(kFinestGrid);
            return false;
        }
    return true;
}
}  // namespace

// There is no range check: x and y must lie inside the image.
glm::vec4 TextureImage::pixel(int x, int y) const {
    const auto* p = &rgba[(std::size_t(y) * width + x) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

Texture::Texture() : serial_(nextSerial++) {}

glm::vec4 Texture::sample(glm::vec2 uv) const {
    if (mips.empty()) return glm::vec4(1);
    const auto& m = mips[0];
    // u = -0.25 on a 128 pixel wide texture gives -32, which wraps to 96.
    const int x = ((int(std::floor(uv.x * m.width)) % m.width) + m.width) % m.width;
    const int y = ((int(std::floor(uv.y * m.height)) % m.height) + m.height) % m.height;
    return m.pixel(x, y);
}

glm::vec4 Texture::average() const {
    return mips.empty() ? glm::vec4(1) : mips.back().pixel(0, 0);
}

void buildMipmaps(Texture& t) {
    if (t.mips.empty()) return;
    // Drops older levels, so the chain can be rebuilt after level 0 changes.
    t.mips.resize(1);
    while (t.mips.back().width > 1 || t.mips.back().height > 1) {
        // Refers into t.mips, so it is dead once push_back() below moves the levels; each round
        // takes it afresh.
        const TextureImage& src = t.mips.back();
        TextureImage dst;
        dst.width = std::max(1, src.width / 2);
        dst.height = std::max(1, src.height / 2);
        dst.rgba.resize(std::size_t(dst.width) * dst.height * 4);
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) {
                glm::vec4 sum(0);
                // The low bit of k picks the column and the high bit the row of a 2x2 block. The
                // min matters once one side has shrunk to 1: a 4x1 picture reads row 0 twice.
                for (int k = 0; k < 4; ++k)
                    sum += src.pixel(std::min(src.width - 1, 2 * x + (k & 1)),
                                     std::min(src.height - 1, 2 * y + (k >> 1)));
                put(dst, x, y, sum * 0.25f);
            }
        t.mips.push_back(std::move(dst));
    }
}

std::shared_ptr<Texture> generateTexture(const nlohmann::json& params, const std::string& name,
                                         std::string& error) {
    const std::string file = "textures/" + name + ".json";
    std::string generator = "noise";
    if (!readOptional(params, "generator", generator, file, error)) return nullptr;
    const std::pair<const char*, Generator> generators[] = {{"noise", Generator::Noise},
                                                            {"checker", Generator::Checker},
                                                            {"road", Generator::Road},
                                                            {"tiles", Generator::Tiles},
                                                            {"palette", Generator::Palette}};
    const auto* found = std::find_if(std::begin(generators), std::end(generators),
                                     [&](const auto& g) { return generator == g.first; });
    if (found == std::end(generators)) {
        error =
            file + ": unknown generator '" + generator + "' (noise, checker, road, tiles, palette)";
        return nullptr;
    }
    Params p;
    if (!readParams(params, file, p, error)) return nullptr;
    auto t = std::make_shared<Texture>();
    t->name = name;
    TextureImage img;
    img.width = img.height = p.size;
    img.rgba.resize(std::size_t(p.size) * p.size * 4);
    for (int y = 0; y < p.size; ++y)
        for (int x = 0; x < p.size; ++x) put(img, x, y, texel(found->second, p, x, y));
    t->mips.push_back(std::move(img));
    buildMipmaps(*t);
    return t;
}

std::shared_ptr<TextureSet> loadTextureSetAsset(const std::string& name, std::string& error) {
    Json doc;
    if (!readAssetJson("texturesets", name, doc, error)) return nullptr;
    auto set = std::make_shared<TextureSet>();
    set->name = name;
    const std::string file = "texturesets/" + name + ".json";
    if (!readOptional(doc, "textures", set->textures, file, error)) return nullptr;
    if (set->textures.empty()) {
        error = file + ": textures must list at least one texture";
        return nullptr;
    }
    for (const std::string& t : set->textures) {
        std::string err;
        // Loaded here just to prove that it can be; the set itself keeps names, not textures.
        if (!Assets::load<Texture>(t, err)) {
            error = file + ": " + err;
            return nullptr;
        }
    }
    return set;
}

namespace {
// A picture the tools drew (a course's overview): a PNG under the assets folder, named by its
// path there.
constexpr int kLargestPicture = 4096;

std::shared_ptr<Texture> loadPngTexture(const std::string& name, std::string& error) {
    // Refuses two dots anywhere in the name, so "a..b.png" fails as well.
    if (name.find("..") != std::string::npos) {
        error = "'" + name + "': a picture name may not leave the assets folder";
        return nullptr;
    }
    const std::string path = Assets::root() + "/" + name;
    int w = 0, h = 0, channels = 0;
    // The header first: a few bytes can claim a picture of gigabytes, which the decoder would
    // allocate before finding the pixels missing.
    if (stbi_info(path.c_str(), &w, &h, &channels) &&
        (w > kLargestPicture || h > kLargestPicture)) {
        error = fmt::format("the picture '{}' is {} x {}; at most {} x {}", path, w, h,
                            kLargestPicture, kLargestPicture);
        return nullptr;
    }
    // The 4 asks for RGBA whatever the file holds; channels receives the file's own count and is
    // not used.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        error = "cannot read the picture '" + path + "'";
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = name;
    TextureImage im;
    im.width = w;
    im.height = h;
    im.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
    // Row 0 of the file is its top, as the UI draws row 0 of an image.
    std::copy_n(pixels, im.rgba.size(), im.rgba.data());
    stbi_image_free(pixels);
    t->mips.push_back(std::move(im));
    buildMipmaps(*t);
    return t;
}
}  // namespace

std::shared_ptr<Texture> loadTextureAsset(const std::string& name, std::string& error) {
    // The match is case-sensitive, and a bare ".png" is too short, so such names are looked up as
    // JSON textures.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        return loadPngTexture(name, error);
    Json doc;
    if (!readAssetJson("textures", name, doc, error)) return nullptr;
    return generateTexture(doc, name, error);
}

}  // namespace qv
