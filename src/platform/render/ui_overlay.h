#pragma once
// Draws the UI on top of the cameras: the UISystem's draw list turned into rectangles and glyph
// quads (platform/ui/ui_primitives.h), through a UiPainter. Loads DejaVu Sans once; without it
// the UI still draws its images, text is left out and the log says which package to install.
#include <memory>
#include <string>

namespace qv {

class Engine;
class UiPainter;
class UiText;
class GlRenderBackend;

class UiOverlay {
public:
    void draw(Engine& engine, UiPainter& painter);
    // Starts loading the font and baking its atlases on a thread of their own, while the
    // window and the GL driver open; the first overlay to draw takes the result. Safe to call
    // more than once.
    static void preloadFont();

private:
    void loadFont(Engine& engine);
    std::shared_ptr<UiText> text_;
    bool fontTried_ = false;
};

// Gives the backend the UI overlay when the engine has a UISystem, and tells the UI the screen
// size.
void installUiOverlay(Engine& engine, GlRenderBackend& backend);

}  // namespace qv
