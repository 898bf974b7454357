#pragma once
namespace qv {
class Registry;
// Registers the level controller and the chase camera, their static slots, and the player's
// tag the engine's vehicles look for.
void registerLevelTypes(Registry& r);
}  // namespace qv
