#pragma once
// What the UI overlay draws with: rounded, optionally textured and turned rectangles, and glyph
// quads from a coverage atlas, in pixels from the top-left of the screen. The GL backend batches
// them in call order.
#include <cstdint>
#include <glm/glm.hpp>

namespace qv {

class Texture;

// A single-channel coverage atlas, as a font baker fills it. `key` identifies the atlas across
// frames; a new `serial` makes the backend upload it again.
struct AlphaAtlasView {
    const void* key = nullptr;
    std::uint64_t serial = 0;
    int width = 0, height = 0;
    const std::uint8_t* pixels = nullptr;
};

class UiPainter {
public:
    virtual ~UiPainter() = default;
    virtual glm::ivec2 screenSize() const = 0;
    // Corners in pixels; radius in pixels; turned clockwise by `degrees` about its centre.
    virtual void rect(glm::vec2 min, glm::vec2 max, glm::vec4 color, float radius = 0,
                      const Texture* texture = nullptr, float degrees = 0) = 0;
    virtual void glyph(const AlphaAtlasView& atlas, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
                       glm::vec2 uvMax, glm::vec4 color) = 0;
};

}  // namespace qv
