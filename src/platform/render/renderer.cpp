/*
 * Keeps the lists of drawable components current and passes them to a backend once per frame. The
 * backend does the drawing and fills the statistics, which dumpState later reports as JSON
 * together with the sky and the terrains.
 */
#include "platform/render/renderer.h"

#include <nlohmann/json.hpp>

#include "platform/physics/terrain.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sky.h"

namespace qv {

glm::vec4 FrameImage::at(int x, int y) const {
    // At width 160, pixel (2, 1) starts at byte (160 + 2) * 4 = 648. Both coordinates must lie
    // inside the image.
    const auto* p = &rgba[(std::size_t(y) * width + x) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

Renderer::Renderer(Engine& engine, std::unique_ptr<RenderBackend> backend)
    : engine_(engine), backend_(std::move(backend)) {
    // The other methods use backend_ without a null check, so it must be set from here on.
    if (!backend_) backend_ = std::make_unique<NullRenderBackend>();
}

Renderer::~Renderer() = default;

bool Renderer::drawsPixels() const {
    return std::string(backend_->name()) != "null";
}

void Renderer::onComponentAdded(Component& c) {
    scene_.forEachList([&c](auto& list) { list.add(c); });
}

void Renderer::onComponentRemoved(Component& c) {
    scene_.forEachList([&c](auto& list) { list.remove(c); });
}

void Renderer::render() {
    backend_->drawFrame(engine_, scene_, stats_);
    // Counted once drawFrame has returned, because readFrame takes a count above zero as proof of
    // a picture.
    ++stats_.frames;
    backend_->present();
}

std::string Renderer::dumpState() const {
    nlohmann::json r;
    r["backend"] = backend_->name();
    const auto& sky = RenderSettings::skybox();
    // Null here means that no global sky is set and the default is in effect.
    r["sky"] = sky ? nlohmann::json(sky.name()) : nlohmann::json(nullptr);
    nlohmann::json terrains = nlohmann::json::array();
    for (Terrain* t : scene_.terrains.collect()) {
        nlohmann::json j;
        j["object"] = t->gameObject().path();
        j["layers"] = t->textureLayers;
        j["heightmapPixelError"] = t->heightmapPixelError;
        terrains.push_back(std::move(j));
    }
    r["terrains"] = std::move(terrains);
    r["frames"] = stats_.frames;
    r["triangles"] = stats_.triangles;
    nlohmann::json out;
    out["render"] = std::move(r);
    return out.dump();
}

Renderer* addNullRenderer(Engine& engine) {
    return engine.addSystem(std::make_unique<Renderer>(engine, nullptr));
}

}  // namespace qv
