/*
 * Enters the physics component classes in the type registry under the names spelled out here,
 * Rigidbody first, then the colliders, with Terrain just ahead of the TerrainCollider that works
 * on its heights.
 */
#include "platform/physics/register_physics.h"

#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"

namespace qv {

void registerPhysicsTypes(Registry& r) {
    registerType<Rigidbody>(r, "Rigidbody");
    registerType<Collider>(r, "Collider");
    registerType<BoxCollider>(r, "BoxCollider");
    registerType<SphereCollider>(r, "SphereCollider");
    registerType<CapsuleCollider>(r, "CapsuleCollider");
    registerType<MeshCollider>(r, "MeshCollider");
    registerType<Terrain>(r, "Terrain");
    registerType<TerrainCollider>(r, "TerrainCollider");
}

}  // namespace qv
