#pragma once
namespace qv {
class Registry;
// Registers the waypoint path and the mover that follows it.
void registerPathTypes(Registry& r);
}  // namespace qv
