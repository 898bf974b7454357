/*
 * Picks the display mode in open(), falling back to a headless Display with a warning when a
 * picture cannot be had. The Display then hands its parts over: makeInput() shares the window and
 * remembers its SdlInput, and attach() publishes the services and moves the backend into the
 * Renderer. Call makeInput() before attach(), and keep its result alive until then, or tilt and
 * rumble cannot be provided.
 */
#include "platform/window/display.h"

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_overlay.h"
#include "platform/window/sdl_input.h"
#include "platform/window/sdl_window.h"

namespace qv {

Display::~Display() = default;

std::unique_ptr<Display> Display::open(const DisplayRequest& r) {
    // The constructor is private, so make_unique cannot be used. The mode starts as Headless and
    // changes only once a backend exists, so each early return is a usable headless Display.
    std::unique_ptr<Display> d(new Display());
    if (r.headless) return d;
    // The font bakes while the driver loads, off the path to the first picture.
    UiOverlay::preloadFont();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool offscreen = r.offscreen || (driver && std::string(driver) == "offscreen");
    std::string err;
    if (offscreen) {
        auto backend = makeOffscreenBackend(r.offscreenSize, err);
        if (!backend) {
            log::warningf("cannot render offscreen ({}); running headless", err);
            return d;
        }
        d->describe_ = backend->describe();
        d->backend_ = std::move(backend);
        d->mode_ = DisplayMode::Offscreen;
        return d;
    }
    if (std::string why; !displayAvailable(why)) {
        if (why.empty())
            log::warning("no display found; running headless");
        else
            log::warningf("no display found; running headless ({})", why);
        return d;
    }
    auto window = SdlWindow::open(r.dataDir, err, {r.windowSize, r.uncapped});
    // Without a window the backend is not tried, so err still holds the window's reason.
    auto backend = window ? GlRenderBackend::create(window, err) : nullptr;
    if (!backend) {
        log::warningf("cannot open the game window ({}); running headless", err);
        return d;
    }
    d->describe_ = backend->describe();
    d->window_ = std::move(window);
    d->backend_ = std::move(backend);
    d->mode_ = DisplayMode::Window;
    return d;
}

std::unique_ptr<Clock> Display::makeClock(double fixedStep) const {
    if (mode_ == DisplayMode::Window) return std::make_unique<RealClock>();
    return std::make_unique<FixedClock>(fixedStep);
}

std::unique_ptr<InputSource> Display::makeInput() {
    if (!window_) return std::make_unique<ScriptedInput>();
    auto src = std::make_unique<WindowInputSource>(window_);
    sdlInput_ = &src->sdlInput();
    return src;
}

Renderer* Display::attach(Engine& engine) {
    if (sdlInput_) engine.provide<TiltSource>(sdlInput_->tiltSource());
    if (sdlInput_) engine.provide<Rumble>(sdlInput_->rumble());
    if (window_) engine.provide<DisplayControl>(std::shared_ptr<DisplayControl>(window_));
    // Has to come before the next line, which leaves backend_ empty. The cast gives null without a
    // GL backend, and no overlay is installed.
    if (auto* gl = dynamic_cast<GlRenderBackend*>(backend_.get())) installUiOverlay(engine, *gl);
    return engine.addSystem(std::make_unique<Renderer>(engine, std::move(backend_)));
}

bool Display::quitRequested() const {
    return window_ && window_->quitRequested();
}

std::string Display::describe() const {
    return describe_;
}

}  // namespace qv
