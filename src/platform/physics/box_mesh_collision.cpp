/*
 * Collides boxes with triangle meshes and terrain in Bullet, dropping triangles too far from the
 * box to touch it before the costlier contact search. install() registers a creation function for
 * each order of the pair, through which the dispatcher makes a BoxMeshCollision. processCollision
 * stores the box's pose, half extents and reach in triangles_, then the mesh feeds nearby
 * triangles to processTriangle, which skips them or hands them to Bullet's callback. A pair's
 * contacts gather in the one manifold triangles_ holds.
 */
#include "platform/physics/box_mesh_collision.h"

#include <algorithm>
#include <atomic>

namespace qv {

namespace {

// Relaxed order is enough: it is a bare tally and no other data is published through it.
std::atomic<long> gSkipped{0};

// Slack on top of what a contact could span: the closest-point search never reports a gap more
// than a hair under the true one, and this is far more than a hair.
constexpr btScalar kSpare = btScalar(0.01);

template <bool Swapped>
struct Create : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxMeshCollision));
        return new (mem) BoxMeshCollision(ci, body0, body1, Swapped);
    }
};

// The dispatcher keeps pointers to these, so they must outlive it.
Create<false> gCreate;
Create<true> gCreateSwapped;

}  // namespace

BoxMeshCollision::BoxMeshCollision(const btCollisionAlgorithmConstructionInfo& ci,
                                   const btCollisionObjectWrapper* body0,
                                   const btCollisionObjectWrapper* body1, bool swapped)
    : btActivatingCollisionAlgorithm(ci, body0, body1),
      triangles_(ci.m_dispatcher1, body0, body1, swapped),
      swapped_(swapped) {}

void BoxMeshCollision::install(btCollisionDispatcher& dispatcher) {
    for (int concave : {int(TRIANGLE_MESH_SHAPE_PROXYTYPE), int(TERRAIN_SHAPE_PROXYTYPE)}) {
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, concave, &gCreate);
        dispatcher.registerCollisionCreateFunc(concave, BOX_SHAPE_PROXYTYPE, &gCreateSwapped);
    }
}

// The dispatcher's algorithm pool needs elements at least this large, because
// CreateCollisionAlgorithm builds the whole object in one.
int BoxMeshCollision::poolSize() {
    return int(sizeof(BoxMeshCollision));
}

long BoxMeshCollision::skipped() {
    return gSkipped.load(std::memory_order_relaxed);
}

void BoxMeshCollision::getAllContactManifolds(btManifoldArray& out) {
    if (triangles_.m_manifoldPtr) out.push_back(triangles_.m_manifoldPtr);
}

// Bullet's convex-against-concave pass, step for step, with the box's pose kept for the test.
void BoxMeshCollision::processCollision(const btCollisionObjectWrapper* body0,
                                        const btCollisionObjectWrapper* body1,
                                        const btDispatcherInfo& info, btManifoldResult* resultOut) {
    const btCollisionObjectWrapper* boxWrap = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* meshWrap = swapped_ ? body0 : body1;
    const auto* mesh = static_cast<const btConcaveShape*>(meshWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    const btScalar meshMargin = mesh->getMargin();

    resultOut->setPersistentManifold(triangles_.m_manifoldPtr);
    // Must come before getAabbMin/getAabbMax are read, as it works out the box's bounds in mesh
    // space.
    triangles_.setTimeStepAndCounters(meshMargin, info, boxWrap, meshWrap, resultOut);
    triangles_.m_manifoldPtr->setBodies(boxWrap->getCollisionObject(),
                                        meshWrap->getCollisionObject());
    // Triangles arrive in mesh coordinates, so the box is moved there: unrotated, a mesh at x = 10
    // and a box at x = 12 give a centre of x = 2.
    triangles_.box = meshWrap->getWorldTransform().inverse() * boxWrap->getWorldTransform();
    triangles_.half = box->getHalfExtentsWithMargin();
    triangles_.reach = triangles_.m_manifoldPtr->getContactBreakingThreshold() +
                       resultOut->m_closestPointDistanceThreshold + meshMargin + kSpare;

    mesh->processAllTriangles(&triangles_, triangles_.getAabbMin(), triangles_.getAabbMax());

    // Needed even if every triangle was skipped: the manifold lasts between steps, and this drops
    // contacts that have since separated.
    resultOut->refreshContactPoints();
    triangles_.clearWrapperData();
}

// Along each of the box's axes: the triangle's extent against the box's, apart by more than a
// contact could span means no contact from this triangle.
void BoxMeshCollision::Triangles::processTriangle(btVector3* triangle, int partId,
                                                  int triangleIndex) {
    const btMatrix3x3& axes = box.getBasis();
    const btVector3& centre = box.getOrigin();
    for (int i = 0; i < 3; ++i) {
        const btVector3 axis = axes.getColumn(i);
        const btScalar c = axis.dot(centre);
        const btScalar a = axis.dot(triangle[0]), b = axis.dot(triangle[1]),
                       d = axis.dot(triangle[2]);
        const btScalar lo = std::min({a, b, d}), hi = std::max({a, b, d});
        // With c = 0, half = 1 and reach = 0.1, a triangle starting at 1.2 is skipped (gap 0.2),
        // while one at 1.05 goes on. Triangles apart only along some other axis also go on, which
        // costs time but loses no contact.
        if (lo - (c + half[i]) > reach || (c - half[i]) - hi > reach) {
            gSkipped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    btConvexTriangleCallback::processTriangle(triangle, partId, triangleIndex);
}

}  // namespace qv
