#pragma once
namespace qv {
class Registry;
// Registers the course's trigger zones and timed pieces (boost, slow motion, rear camera, rising
// floor, respawn) and their static slots.
void registerZoneTypes(Registry& r);
}  // namespace qv
