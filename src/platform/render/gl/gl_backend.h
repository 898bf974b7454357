#pragma once
// The OpenGL 3.3 core backend (shaders also valid as GLSL ES 3.00). Draws every enabled camera
// by depth into its own framebuffer object: sky, meshes, terrain (level of detail by the
// terrain's heightmap pixel error), particles; then the UI overlay; present() copies the
// picture to the window when there is one.
#include <functional>
#include <memory>
#include <string>

#include "platform/render/gl/gl_surface.h"
#include "platform/render/renderer.h"

namespace qv {

class UiPainter;

class GlRenderBackend : public RenderBackend {
public:
    // Null with a reason when the context lacks what the renderer needs.
    static std::unique_ptr<GlRenderBackend> create(std::shared_ptr<GlSurface> surface,
                                                   std::string& error);
    ~GlRenderBackend() override;

    const char* name() const override { return "opengl"; }
    glm::ivec2 size() const override;
    void drawFrame(Engine& engine, const RenderScene& scene, FrameStats& stats) override;
    void present() override;
    void prepare(Engine& engine, const RenderScene& scene) override;
    bool readPixels(FrameImage& out) override;
    std::string describe() const;

    // Draws on top of the cameras' pictures, in pixels from the top-left (the UI).
    using Overlay = std::function<void(Engine&, UiPainter&)>;
    void setOverlay(Overlay o) { overlay_ = std::move(o); }

    struct Impl;

private:
    explicit GlRenderBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    Overlay overlay_;
};

// Offscreen renderer: an EGL context and the GL backend in one step (tests, benchmarks,
// --offscreen). Null with a reason when no GL context can be made.
std::unique_ptr<GlRenderBackend> makeOffscreenBackend(glm::ivec2 size, std::string& error);

}  // namespace qv
