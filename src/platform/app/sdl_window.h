#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, resizable, fullscreen on F11 or
// Alt+Enter, vsync from the settings, size remembered between runs, the screen saver kept off
// while the game runs. It is also the input source: keys by lower-case name ("up", "a", "space",
// "escape", "f9", "return"), the mouse as the pointer, touches, and game controllers (hot-plug)
// feeding the driving axes "steer", "throttle", "brake", "handbrake".
#include <memory>
#include <string>

#include "platform/app/window_settings.h"
#include "platform/core/input.h"
#include "platform/render/gl/gl_surface.h"

namespace qv {

class SdlWindow : public GlSurface {
public:
    // Null with a reason when there is no display or no GL 3.3 context.
    static std::shared_ptr<SdlWindow> open(const std::string& dataDir, std::string& error);
    ~SdlWindow() override;

    void makeCurrent() override;
    glm::ivec2 drawableSize() const override;
    bool hasWindow() const override { return true; }
    void swap() override;
    std::string describe() const override;

    void poll(Input& input);
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }
    void toggleFullscreen();
    const WindowSettings& settings() const { return settings_; }

    struct Impl;

private:
    explicit SdlWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    WindowSettings settings_;
    std::string dataDir_;
    bool quit_ = false;
};

// Feeds the engine's input from the window each frame.
class SdlInputSource : public InputSource {
public:
    explicit SdlInputSource(std::shared_ptr<SdlWindow> w) : window_(std::move(w)) {}
    void poll(Input& input) override { window_->poll(input); }

private:
    std::shared_ptr<SdlWindow> window_;
};

// Lower-case key name for an SDL keycode ("left shift", "f9", "a"); exposed for tests.
std::string keyNameFor(int sdlKeycode);

// True when SDL can open a video display (X11/Wayland) here.
bool displayAvailable();

}  // namespace qv
