#pragma once
// The rendering system. In phase 8 of the frame it asks its backend to draw every enabled
// camera by depth, then the UI, and presents the picture. The null backend (headless) draws
// nothing; components still hold their data and the global sky still works.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component_list.h"
#include "platform/core/engine.h"

namespace qv {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class Terrain;

// RGBA8 pixels, row 0 at the top.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    glm::vec4 at(int x, int y) const;  // 0..1
};

struct FrameStats {
    long frames = 0;
    std::size_t triangles = 0;  // in the last frame
    int drawCalls = 0;
    int cameras = 0;
    int uploads = 0;  // meshes, textures and terrain patches sent to the GPU in the last frame
};

// What there is to draw: the renderer keeps these lists as components come and go.
struct RenderScene {
    ComponentList<Camera> cameras;
    ComponentList<MeshRenderer> meshRenderers;
    ComponentList<Terrain> terrains;
    ComponentList<ParticleSystem> particleSystems;
    ComponentList<Light> lights;

    // Calls f on every list above, so that what is done to all of them alike (a component
    // coming or going) names them once.
    template <class F>
    void forEachList(F&& f) {
        f(cameras);
        f(meshRenderers);
        f(terrains);
        f(particleSystems);
        f(lights);
    }
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    // The size of the picture in pixels.
    virtual glm::ivec2 size() const = 0;
    virtual void drawFrame(Engine& engine, const RenderScene& scene, FrameStats& stats) = 0;
    virtual void present() {}
    // Draws the scene once where nobody sees it, so that what its first frame would otherwise
    // do (uploads, the driver's shader builds) is done now, during the load.
    virtual void prepare(Engine& engine, const RenderScene& scene) {
        FrameStats scratch;
        drawFrame(engine, scene, scratch);
    }
    // The last drawn frame; false when this backend keeps no pixels.
    virtual bool readPixels(FrameImage& out) = 0;
};

class NullRenderBackend : public RenderBackend {
public:
    explicit NullRenderBackend(glm::ivec2 size = {1280, 720}) : size_(size) {}
    const char* name() const override { return "null"; }
    glm::ivec2 size() const override { return size_; }
    void drawFrame(Engine&, const RenderScene&, FrameStats& stats) override { stats.triangles = 0; }
    void prepare(Engine&, const RenderScene&) override {}
    bool readPixels(FrameImage&) override { return false; }

private:
    glm::ivec2 size_;
};

class Renderer : public EngineSystem {
public:
    Renderer(Engine& engine, std::unique_ptr<RenderBackend> backend);
    ~Renderer() override;

    void render() override;
    // After a load, before its first frame: see RenderBackend::prepare.
    void prepare() { backend_->prepare(engine_, scene_); }
    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;
    std::string dumpState() const override;

    RenderBackend& backend() { return *backend_; }
    const RenderScene& scene() const { return scene_; }
    bool drawsPixels() const;
    const FrameStats& stats() const { return stats_; }
    glm::ivec2 size() const { return backend_->size(); }
    // Reads the displayed frame; false (nothing drawn yet, or headless) otherwise.
    bool readFrame(FrameImage& out) { return stats_.frames > 0 && backend_->readPixels(out); }

private:
    Engine& engine_;
    std::unique_ptr<RenderBackend> backend_;
    RenderScene scene_;
    FrameStats stats_;
};

// Adds a Renderer with the null backend (headless runs and tests).
Renderer* addNullRenderer(Engine& engine);

}  // namespace qv
