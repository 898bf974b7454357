#pragma once
// Internal to the physics backend: a collision dispatcher that leaves out the narrow phase of
// pairs that cannot change. Bullet counts a plain static collision object as awake, so a crate
// asleep on the road mesh is still tested against the road's triangles every step, and always
// finds the same contacts; on a course with a few piles of crates that was most of a step.
//
// Exactness: a pair (a body asleep and an object that is not a body) is left out only after a
// pass over it left its manifolds exactly as that pass found them, byte for byte but for the
// points' ages, and only while nothing that pass read has changed since: both poses, shapes,
// materials and flags bit for bit, the body still asleep, its manifolds untouched. The pass left
// out would have written the same bytes again; the ages it would have added are added here. A
// step with the dispatcher is the same as without it, to the bit.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qv {

class RestingPairDispatcher : public btCollisionDispatcher {
public:
    explicit RestingPairDispatcher(btCollisionConfiguration* config);

    // Objects came or went: nothing seen so far is taken as settled.
    void forgetAll();
    // Narrow-phase passes left out since the world was made (for benchmarks and tests).
    std::uint64_t passesLeftOut() const { return leftOut_; }
    // Off: every pair is passed to Bullet as usual (to check that leaving out changes nothing).
    void setLeaveOutResting(bool on) {
        leaveOut_ = on;
        forgetAll();
    }

    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache,
                                   const btDispatcherInfo& dispatchInfo,
                                   btDispatcher* dispatcher) override;

private:
    // What a narrow-phase pass over the pair reads from either object, as raw bytes.
    struct ObjectInputs {
        unsigned char pose[sizeof(btTransform)];
        const btCollisionShape* shape;
        btScalar margin;
        unsigned char scaling[sizeof(btVector3)];
        btScalar friction, restitution, rollingFriction, spinningFriction;
        btScalar contactStiffness, contactDamping;
        int flags;
        int activation;
    };
    struct PairInputs {
        ObjectInputs a, b;
        bool operator==(const PairInputs& o) const;
    };
    // The pair's manifolds as the last pass left them.
    struct ManifoldCopy {
        btPersistentManifold* manifold;
        const btCollisionObject* body0;
        const btCollisionObject* body1;
        int count;
        btManifoldPoint points[MANIFOLD_CACHE_SIZE];
        int ageAdded[MANIFOLD_CACHE_SIZE];  // by the last pass that ran, per point
    };
    struct Record {
        std::uint64_t seenInStep = 0;  // the last step that visited the pair
        btCollisionAlgorithm* algorithm = nullptr;
        PairInputs inputs;
        std::vector<ManifoldCopy> manifolds;
        bool wasQuiet = false;  // the last pass changed nothing but ages
        bool settled = false;   // ... and so did the one before it, by the same ages
    };
    using Key = std::pair<const btBroadphaseProxy*, const btBroadphaseProxy*>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    void visit(btBroadphasePair& pair, const btDispatcherInfo& info);
    static bool restingPair(const btBroadphasePair& pair);
    static PairInputs inputsOf(const btBroadphasePair& pair);
    void copyManifolds(btCollisionAlgorithm& algorithm, std::vector<ManifoldCopy>& out);
    bool stillAsCopied(btCollisionAlgorithm& algorithm, const std::vector<ManifoldCopy>& copies);

    // Pairs seen resting; a record holds only while the pair rests in every step.
    std::unordered_map<Key, Record, KeyHash> records_;
    std::uint64_t step_ = 0;
    std::uint64_t leftOut_ = 0;
    bool leaveOut_ = true;
    btManifoldArray scratch_;  // kept for its capacity
    std::vector<ManifoldCopy> before_;
};

}  // namespace qv
