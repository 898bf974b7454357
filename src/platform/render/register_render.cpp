/*
 * Connects the render components, asset loaders and global settings to the engine in one call.
 */
#include "platform/render/register_render.h"

#include "platform/core/assets.h"
#include "platform/core/reflection.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sky.h"
#include "platform/render/texture.h"
#include "platform/window/screen.h"

namespace qv {

void registerRenderTypes(Registry& r) {
    // The string is the name under which the type is registered, separate from the C++ identifier.
    registerType<Camera>(r, "Camera");
    registerType<MeshFilter>(r, "MeshFilter");
    registerType<MeshRenderer>(r, "MeshRenderer");
    registerType<Light>(r, "Light");
    registerType<ParticleSystem>(r, "ParticleSystem");
    // Each loader is tied to the asset type in the template argument, so a new asset type needs
    // its own line here.
    Assets::setLoader<Texture>(loadTextureAsset);
    Assets::setLoader<TextureSet>(loadTextureSetAsset);
    Assets::setLoader<Material>(loadMaterialAsset);
    Assets::setLoader<SkyMaterial>(loadSkyAsset);
    RenderSettings::registerSlots();
    Screen::registerSlots();  // the display's sleep setting travels with the renderer's
}

}  // namespace qv
