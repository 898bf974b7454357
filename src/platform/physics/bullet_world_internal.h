#pragma once
// Internal to the physics and vehicle .cpp files: the Bullet objects behind PhysicsWorld.
// Game code never includes this header.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/resting_pair_dispatcher.h"

namespace qv {

class Collider;
class Rigidbody;

inline btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// Broadphase groups. A pair is tested only when one side is a trigger and one side moves with a
// body, or when both are solid and one is a body.
enum PhysicsGroup : int {
    kGroupStatic = 1 << 6,
    kGroupBody = 1 << 7,
    kGroupTriggerStatic = 1 << 8,
    kGroupTriggerBody = 1 << 9,
    kGroupNone = 1 << 10,  // bodies without a solid collider
};
constexpr int kMaskStatic = kGroupBody | kGroupTriggerBody;
constexpr int kMaskBody = kGroupStatic | kGroupBody | kGroupTriggerStatic | kGroupTriggerBody;
constexpr int kMaskTriggerStatic = kGroupBody | kGroupTriggerBody;
constexpr int kMaskTriggerBody =
    kGroupStatic | kGroupBody | kGroupTriggerStatic | kGroupTriggerBody;
constexpr int kMaskSolid = kGroupStatic | kGroupBody;

// A terrain whose seam information (see ShapeHolder::edges) is worked out for a cell the first
// time something touches it, rather than for the whole field at load, where it was most of a
// level's load. A triangle's information depends only on it and its neighbours, so it comes out
// the same whenever it is made.
class LazyEdgeHeightfield : public btHeightfieldTerrainShape {
public:
    using btHeightfieldTerrainShape::btHeightfieldTerrainShape;
    // Takes `map` as the field's seam information, to be filled in as cells are touched.
    void setLazyEdges(btTriangleInfoMap* map);
    // Fills in the seam information of the triangle a contact names, if not done yet.
    void prepareEdges(int partId, int triangleIndex);
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;

private:
    btTriangleInfoMap* edges_ = nullptr;
    std::vector<bool> done_;             // per cell
    const btVector3* region_ = nullptr;  // while filling: min and max of the cells
};

// Owns a built shape and whatever memory it points into.
struct ShapeHolder {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> inner;  // wrapped shape (scaled meshes)
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    // Which triangle edges are shared, so a body sliding over the surface is not caught on
    // the seams between its triangles (static meshes and terrain).
    std::unique_ptr<btTriangleInfoMap> edges;
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    btTransform offset = btTransform::getIdentity();  // shape frame in the collider's object frame
};

struct BodyRec;

struct ColliderRec {
    Collider* collider = nullptr;
    Ref<Collider> ref;
    std::uint64_t seq = 0;    // registration order, for deterministic reports
    BodyRec* body = nullptr;  // body it moves with (null: static)
    bool built = false;
    unsigned shapeVersion = 0;
    unsigned poseVersion = 0;    // transform version last written into Bullet
    glm::vec3 builtScale{1.0f};  // world scale the shape was built at
    // Standalone object: static solids and every trigger.
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<ShapeHolder> shape;
    btTransform relToBody = btTransform::getIdentity();  // trigger on a body: pose in body frame
    // A static triangle mesh's shape built during the load (see PhysicsWorld::prepare), taken by
    // the first build when the collider is still standalone at that shape version and scale.
    std::unique_ptr<ShapeHolder> prepared;
    unsigned preparedVersion = 0;
    glm::vec3 preparedScale{1.0f};
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    Ref<Rigidbody> ref;
    std::uint64_t seq = 0;
    bool dirty = true;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<ShapeHolder>> shapes;
    std::vector<Collider*> children;  // compound child index -> collider (null once removed)
    std::vector<ColliderRec*> triggers;
    unsigned poseVersion = 0;
    glm::vec3 builtScale{1.0f};
    float appliedMass = -1;
    bool appliedKinematic = false;
    bool appliedGravity = true;
    glm::vec3 appliedCom{0.0f};
    float appliedDrag = -1, appliedAngularDrag = -1;
    btTransform com = btTransform::getIdentity();  // centre of mass in the object frame
    bool released = false;  // turned dynamic since the last step: start from rest
    // The poses of the last two steps, for drawing between them; `blendVersion` is the
    // transform version of the blended pose shown, so a write by game code is told apart.
    bool hasPrev = false, showingBlend = false;
    glm::vec3 prevPos{0}, currPos{0};
    glm::quat prevRot{1, 0, 0, 0}, currRot{1, 0, 0, 0};
    unsigned blendVersion = 0;
    // Told before the Bullet body goes (a vehicle riding on it removes itself).
    std::function<void()> onBodyGone;
};

// Only non-trigger, non-own-body hits; used by raycasts and the vehicle's wheels.
struct SolidRayCallback : btCollisionWorld::ClosestRayResultCallback {
    SolidRayCallback(const btVector3& a, const btVector3& b, const btCollisionObject* skip)
        : ClosestRayResultCallback(a, b), skip_(skip) {
        m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        m_collisionFilterMask = kMaskSolid;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (skip_ && proxy->m_clientObject == skip_) return false;
        return (proxy->m_collisionFilterGroup & m_collisionFilterMask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound, Bullet passes the child's index as the triangle index.
        if (r.m_hitFraction < m_closestHitFraction)
            childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    const btCollisionObject* skip_;
    int childIndex = -1;
};

struct PhysicsWorldImpl {
    PhysicsWorldImpl();
    ~PhysicsWorldImpl();

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<RestingPairDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::unordered_map<const Rigidbody*, std::unique_ptr<BodyRec>> bodies;
    std::unordered_map<const Collider*, std::unique_ptr<ColliderRec>> colliders;
    std::vector<BodyRec*> bodyOrder;          // registration order
    std::vector<ColliderRec*> colliderOrder;  // registration order
    std::uint64_t nextSeq = 1;
    bool structureDirty = false;
    bool wakeAll = false;  // a static solid moved or went: wake resting bodies

    struct Pair {
        std::uint64_t seqA, seqB;  // seqA < seqB
        Ref<Collider> a, b;
        bool operator<(const Pair& o) const {
            return seqA != o.seqA ? seqA < o.seqA : seqB < o.seqB;
        }
    };
    std::vector<Pair> contacts;  // sorted; overlaps seen after the last step

    std::map<int, PhysicsWorld::StepHook> preStep;
    std::map<int, PhysicsWorld::StepHook> postStep;
    int nextHookId = 1;
    std::vector<int> hookIds;  // scratch for one step

    // The records the world keeps on the components it holds (add and remove set them).
    static BodyRec* find(const Rigidbody* rb);
    static ColliderRec* find(const Collider* c);
    // The stages of one fixed step, in order (PhysicsWorld::fixedStep runs them).
    // Builds what was added or changed since the last step.
    void rebuild();
    void followBodyWrites(BodyRec& b);
    void applyPushes(BodyRec& b);
    void followStaticWrites();
    void runPreStepHooks(float dt);
    void runPostStepHooks(float dt);
    void showTruePoses();
    void showBlendedPoses(float alpha);
    bool interpolate = false;
    void carryBodyTriggers();
    void writeBackPoses();
    std::vector<Pair> findTriggerOverlaps() const;
    // Replaces `contacts` with this step's overlaps and reports enters, stays and exits.
    void reportTriggerContacts(std::vector<Pair> now);

    void buildBody(BodyRec& b);
    void destroyBody(BodyRec& b);
    void buildStandalone(ColliderRec& c);
    void prepareShapes();
    void destroyStandalone(ColliderRec& c);
    void restartWhenEmpty();
    void dropContacts(const Collider* c);
};

// Pose of an object's transform as a Bullet transform (no scale).
btTransform poseOf(const class Transform& t);

}  // namespace qv
