#pragma once

namespace qv {

// Registers the render components, the asset loaders (textures, materials, skies) and the
// global render settings' per-process slots.
void registerRenderTypes();

}  // namespace qv
