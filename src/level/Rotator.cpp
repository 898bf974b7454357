/*
 * Scrolls the main texture of its own object's renderer along u, through a reference fetched once
 * in start.
 */
#include "level/Rotator.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/render/mesh_renderer.h"

namespace qv {

void Rotator::start() {
    rend1.reset(gameObject().getComponent<MeshRenderer>());
    if (!rend1) log::errorf("Rotator on '{}': no renderer to scroll", gameObject().path());
}

void Rotator::update() {
    if (!rend1) return;
    // Computed from the engine's time, not accumulated per frame: 4 s at speed 0.5 gives 2.0.
    const float u = static_cast<float>(engine().time()) * scrollSpeed;
    rend1->material().setTextureOffset(Material::kMainTex, glm::vec2(u, 0.0f));
}

void Rotator::describe(ClassInfo<Rotator>& c) {
    c.field("scrollSpeed", &Rotator::scrollSpeed);
}

}  // namespace qv
