#pragma once
namespace qv {
class Registry;
// Registers the in-level HUD pieces (stunt counter, clock, camera and steering buttons, steering
// label) and their static slots.
void registerHudTypes(Registry& r);
}  // namespace qv
