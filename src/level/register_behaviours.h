#pragma once
namespace qv {
// Registers the in-level behaviours (zones, stunt counter, clock, camera and steering switches,
// waypoint follower) and their static slots.
void registerBehaviourTypes();
}  // namespace qv
