/*
 * Looks up the object's renderer once in start(), then sets its material's texture offset on every
 * update; with no renderer it logs one error and stays idle.
 */
#include "level/course/texture_scroller.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/render/mesh_renderer.h"

namespace qv {

void TextureScroller::start() {
    rend1.reset(gameObject().getComponent<MeshRenderer>());
    if (!rend1) log::errorf("Rotator on '{}': no renderer to scroll", gameObject().path());
}

void TextureScroller::update() {
    if (!rend1) return;
    // At the default rate of -0.5, 3 s of game time gives u = -1.5.
    const float u = static_cast<float>(engine().time()) * scrollSpeed;
    rend1->material().setTextureOffset(Material::kMainTex, glm::vec2(u, 0.0f));
}

void TextureScroller::describe(ClassInfo<TextureScroller>& c) {
    c.field("scrollSpeed", &TextureScroller::scrollSpeed);
}

}  // namespace qv
