#pragma once

namespace qv {
class Registry;

// Registers the render components, the asset loaders (textures, materials, skies) and the
// global render settings' per-process slots.
void registerRenderTypes(Registry& r);

}  // namespace qv
