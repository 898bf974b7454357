#pragma once
namespace qv {
// Registers the engine's own component types (audio, physics, rendering, UI, vehicles).
void registerPlatformTypes();
}  // namespace qv
