#pragma once
// Chooses how a run shows itself: a desktop window, an offscreen framebuffer (no display
// server: screenshots, render tests, benchmarks) or headless (null renderer, fixed clock).
// Headless when asked; offscreen when asked or SDL_VIDEODRIVER=offscreen; otherwise a window
// when a display can be opened, else headless with one warning line.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/input.h"

namespace qv {

class Engine;
class Renderer;
class SdlWindow;
class SdlInput;
class RenderBackend;

enum class DisplayMode { Headless, Window, Offscreen };

struct DisplayRequest {
    bool headless = false;
    bool offscreen = false;
    std::string dataDir;
    glm::ivec2 offscreenSize{1280, 720};
    // A benchmark's window: this size (when not zero) instead of the remembered one, which it
    // leaves as it was, and no vsync, so frames are not held to the display's rate.
    glm::ivec2 windowSize{0};
    bool uncapped = false;
};

class Display {
public:
    static std::unique_ptr<Display> open(const DisplayRequest& request);
    ~Display();

    DisplayMode mode() const { return mode_; }
    bool draws() const { return mode_ != DisplayMode::Headless; }
    // A real clock for the window; the fixed step otherwise, so runs repeat exactly.
    std::unique_ptr<Clock> makeClock(double fixedStep) const;
    // The window's input, or a scripted source for offscreen and headless runs.
    std::unique_ptr<InputSource> makeInput();
    // Adds the Renderer to the engine (the null one when headless). Call once.
    Renderer* attach(Engine& engine);
    bool quitRequested() const;
    std::string describe() const;

private:
    Display() = default;
    DisplayMode mode_ = DisplayMode::Headless;
    std::shared_ptr<SdlWindow> window_;
    SdlInput* sdlInput_ = nullptr;  // owned by the engine's input source
    std::unique_ptr<RenderBackend> backend_;
    std::string describe_ = "headless";
};

}  // namespace qv
