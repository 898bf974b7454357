#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, resizable, fullscreen on F11 or
// Alt+Enter, vsync from the settings, size remembered between runs, the screen saver kept off
// while the game runs. It pumps SDL's events each frame: window events it keeps, input events go
// to SdlInput (keys, mouse, touch, controllers with hot-plug, tilt sensors).
#include <memory>
#include <string>

#include "platform/core/input.h"
#include "platform/render/gl/gl_surface.h"
#include "platform/window/display_control.h"
#include "platform/window/sdl_input.h"
#include "platform/window/window_settings.h"

namespace qv {

// A run that must not change the remembered window (a benchmark): its size when not zero,
// vsync off when uncapped. Neither is saved.
struct WindowOverride {
    glm::ivec2 size{0};
    bool uncapped = false;
};

class SdlWindow : public GlSurface, public DisplayControl {
public:
    // Null with a reason when there is no display or no GL 3.3 context.
    static std::shared_ptr<SdlWindow> open(const std::string& dataDir, std::string& error,
                                           WindowOverride override = {});
    ~SdlWindow() override;

    void makeCurrent() override;
    glm::ivec2 drawableSize() const override;
    bool hasWindow() const override { return true; }
    void swap() override;
    std::string describe() const override;

    // Handles this frame's events, handing input events to `input`.
    void pump(SdlInput& input);
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }
    void toggleFullscreen();
    const WindowSettings& settings() const { return settings_; }

    std::vector<std::pair<int, int>> resolutions() const override;
    void apply(const WindowMode& mode) override;
    bool vsyncActive() const override;

    struct Impl;

private:
    explicit SdlWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    WindowSettings settings_;
    std::string dataDir_;
    bool quit_ = false;
};

// The engine's input source in a window: pumps the window's events, then reports SdlInput.
class WindowInputSource : public InputSource {
public:
    explicit WindowInputSource(std::shared_ptr<SdlWindow> w);
    void poll(Input& input) override;
    SdlInput& sdlInput() { return *input_; }

private:
    std::shared_ptr<SdlWindow> window_;
    std::unique_ptr<SdlInput> input_;
};

// True when SDL can open a video display (X11/Wayland) here; otherwise false with the reason in
// `why` (empty when no display is named at all). On success SDL's video stays initialised for
// the window that follows: an X server with no other client (Xvfb) resets when its last client
// leaves, and a window opened during that reset would find no server and fall back to SDL's
// invisible offscreen driver.
bool displayAvailable(std::string& why);

}  // namespace qv
