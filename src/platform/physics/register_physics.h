#pragma once
namespace qv {
class Registry;
// Registers Rigidbody, the colliders and Terrain.
void registerPhysicsTypes(Registry& r);
}  // namespace qv
