/*
 * Turns the UISystem's draw list into painter calls, one primitive at a time in list order. The
 * font may be loaded ahead on a worker thread and is handed over through a mutex-guarded future;
 * the first draw with a UISystem collects it. Layout is settled before the draw list is read.
 */
#include "platform/render/ui_overlay.h"

#include <future>
#include <mutex>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/texture.h"
#include "platform/render/ui_painter.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_primitives.h"
#include "platform/ui/ui_system.h"

namespace qv {

namespace {
struct LoadedText {
    std::shared_ptr<UiText> text;
    std::string error;
};

LoadedText loadText() {
    LoadedText out;
    std::shared_ptr<const Font> font = Font::loadDefault(out.error);
    if (font) out.text = std::make_shared<UiText>(font);
    return out;
}

std::mutex preloadMutex;
std::future<LoadedText> preloaded;  // taken by the next overlay that draws
}  // namespace

void UiOverlay::preloadFont() {
    std::lock_guard lock(preloadMutex);
    // A valid future means a load is still waiting to be taken, so repeated calls start no second
    // one.
    if (!preloaded.valid()) preloaded = std::async(std::launch::async, loadText);
}

void UiOverlay::loadFont(Engine& engine) {
    // Set before the outcome is known, so a failed load is logged once and not retried every
    // frame.
    fontTried_ = true;
    std::future<LoadedText> pending;
    {
        std::lock_guard lock(preloadMutex);
        // Moving leaves the shared future invalid, so one overlay gets the result and another
        // loads its own. The wait comes after the lock is released and cannot block preloadFont().
        pending = std::move(preloaded);
    }
    LoadedText loaded = pending.valid() ? pending.get() : loadText();
    if (!loaded.text) {
        log::errorf("UI text will not be drawn: {}", loaded.error);
        return;
    }
    text_ = std::move(loaded.text);
    if (UISystem* ui = engine.system<UISystem>()) ui->setTextMeasurer(text_->measurer());
}

void UiOverlay::draw(Engine& engine, UiPainter& painter) {
    UISystem* ui = engine.system<UISystem>();
    if (!ui) return;
    if (!fontTried_) {
        loadFont(engine);
        ui->layout();  // the first frame was laid out with estimated text widths
    }
    // The layout of the next frame uses the picture's real size (the window may have resized).
    const glm::vec2 screen = painter.screenSize();
    if (ui->screenSize() != screen) {
        ui->setScreenSize(screen);
        ui->layout();
    }
    const auto prims = buildUiPrimitives(ui->drawList(), text_.get());
    for (const UiPrimitive& p : prims) {
        if (p.kind == UiPrimitive::Kind::Rect) {
            const Texture* tex = nullptr;
            if (!p.texture.empty()) {
                std::string err;  // a broken image draws plain; the asset cache reports it once
                tex = Assets::load<Texture>(p.texture, err).get();
            }
            // With two atlases, indices 0 and 1 pass; -1 and 2 are skipped, as is every glyph when
            // no font loaded.
            painter.rect(p.min, p.max, p.color, p.cornerRadius, tex, p.rotationDegrees);
        } else if (text_ && p.atlas >= 0 && p.atlas < int(text_->atlases().size())) {
            const FontAtlas& a = text_->atlases()[std::size_t(p.atlas)];
            // The view borrows the atlas pixels, which text_ keeps alive during the call.
            const AlphaAtlasView view{&a, text_->serial(), a.width, a.height, a.pixels.data()};
            painter.glyph(view, p.min, p.max, p.uvMin, p.uvMax, p.color);
        }
    }
}

void installUiOverlay(Engine& engine, GlRenderBackend& backend) {
    UISystem* ui = engine.system<UISystem>();
    if (!ui) return;
    ui->setScreenSize(backend.size());
    auto overlay = std::make_shared<UiOverlay>();
    // The callback's shared_ptr is what keeps the overlay alive after this function returns.
    backend.setOverlay([overlay](Engine& e, UiPainter& p) { overlay->draw(e, p); });
}

}  // namespace qv
