#pragma once
// Internal to the physics backend: contacts between a box (a car's body, a stunt sensor, a crate)
// and a triangle mesh or terrain, as Bullet's convex-against-concave algorithm finds them, with
// one more early way out per triangle. Bullet tests every triangle whose bounds overlap the
// box's against the box, and skips one only when the box lies wholly on one side of its plane;
// the rest go through the full closest-point search, which for a car on a road is mostly triangles
// of the bends and rails it is near and never touches. Here a triangle is also skipped when one
// of the box's own axes separates the two by more than a contact could span (the breaking
// distance, both margins and a centimetre to spare), which that search could not turn into a
// contact either. What is left runs through Bullet's own code, in Bullet's order.
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>

namespace qv {

class BoxMeshCollision : public btActivatingCollisionAlgorithm {
public:
    BoxMeshCollision(const btCollisionAlgorithmConstructionInfo& ci,
                     const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                     bool swapped);

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                          btManifoldResult* resultOut) override;
    // This world steps discretely only; no time of impact is asked for.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& out) override;

    // Box against triangle mesh and terrain, both ways round, on `dispatcher`; `config` must
    // have been made with room for this algorithm (poolSize()).
    static void install(btCollisionDispatcher& dispatcher);
    static int poolSize();

    // Triangles skipped so far, in every world (for benchmarks and tests).
    static long skipped();

private:
    struct Triangles : btConvexTriangleCallback {
        using btConvexTriangleCallback::btConvexTriangleCallback;
        void processTriangle(btVector3* triangle, int partId, int triangleIndex) override;
        // The box in the mesh's frame, for the axis test; set before each pass.
        btTransform box;
        btVector3 half;
        btScalar reach = 0;
    };
    Triangles triangles_;
    bool swapped_;
};

}  // namespace qv
