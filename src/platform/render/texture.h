#pragma once
// Textures are generated from parameters at load time (assets/textures/<name>.json); the few
// pictures the tools draw (course overviews) are PNG files named by their path under assets/.
// A texture keeps its pixels with a full mip chain on the CPU; the GL backend uploads it once,
// keyed by its serial number.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qv {

struct TextureImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // row 0 is v = 0
    glm::vec4 pixel(int x, int y) const;
};

class Texture {
public:
    Texture();
    std::string name;
    std::vector<TextureImage> mips;  // level 0 first, down to 1x1
    std::uint64_t serial() const { return serial_; }
    int width() const { return mips.empty() ? 0 : mips[0].width; }
    int height() const { return mips.empty() ? 0 : mips[0].height; }
    // Nearest texel of level 0 with wrapping, for tests and the CPU side.
    glm::vec4 sample(glm::vec2 uv) const;
    // Mean colour (the 1x1 mip); the null renderer and screenshots use it.
    glm::vec4 average() const;

private:
    std::uint64_t serial_;
};

// Fills mips[1..] from mips[0] by 2x2 box filtering.
void buildMipmaps(Texture& t);

// Generators: "noise" (fBm blend of colours: grass, rock, sand, snow, asphalt), "checker",
// "road" (asphalt with edge and dashed centre lines), "tiles" (city blocks). False with a message
// on bad parameters.
std::shared_ptr<Texture> generateTexture(const nlohmann::json& params, const std::string& name,
                                         std::string& error);

// The asset loader for Asset<Texture>: assets/textures/<name>.json, or for a name ending in
// ".png" that picture under the assets folder ("courses/course3_overview.png").
std::shared_ptr<Texture> loadTextureAsset(const std::string& name, std::string& error);

// An ordered list of terrain textures (a level theme): assets/texturesets/<name>.json with
// {"textures": ["grass", "dirt", ...]}. Every texture must load. Applied to a terrain, texture i
// becomes layer i.
struct TextureSet {
    std::string name;
    std::vector<std::string> textures;
};
std::shared_ptr<TextureSet> loadTextureSetAsset(const std::string& name, std::string& error);

}  // namespace qv
