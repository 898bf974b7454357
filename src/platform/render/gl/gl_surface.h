#pragma once
// Where the GL backend's context lives: an offscreen EGL context with no display server, or a
// window (SDL, in platform/window). The backend always draws into its own framebuffer object and
// copies it to the window on present, so screenshots read the displayed frame either way.
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace qv {

class GlSurface {
public:
    virtual ~GlSurface() = default;
    virtual void makeCurrent() = 0;
    // Pixels of the picture: the window's drawable size, or the offscreen size.
    virtual glm::ivec2 drawableSize() const = 0;
    virtual bool hasWindow() const = 0;
    virtual void swap() {}
    virtual std::string describe() const = 0;
};

// A surfaceless EGL context (Mesa) of OpenGL 3.3 core: no window and no display server needed.
// Null with a reason when none can be made.
std::shared_ptr<GlSurface> makeOffscreenSurface(glm::ivec2 size, std::string& error);

}  // namespace qv
