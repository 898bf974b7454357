#pragma once
// What the UI draws with: rounded, optionally textured rectangles and glyph quads, in pixels
// from the top-left of the screen. The GL backend batches them; tests may record them.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace qv {

class Texture;

// Single-channel glyph atlas pixels (alpha), as a font rasteriser fills them.
struct AlphaAtlas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
    std::uint64_t serial = 0;  // changes when the atlas is rebuilt
};

class UiPainter {
public:
    virtual ~UiPainter() = default;
    virtual glm::ivec2 screenSize() const = 0;
    // min/max corners in pixels; radius in pixels; texture optional.
    virtual void rect(glm::vec2 min, glm::vec2 max, glm::vec4 color, float radius = 0,
                      const Texture* texture = nullptr) = 0;
    // A glyph quad: pixels min..max showing atlas UVs uvMin..uvMax.
    virtual void glyph(const AlphaAtlas& atlas, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
                       glm::vec2 uvMax, glm::vec4 color) = 0;
};

}  // namespace qv
