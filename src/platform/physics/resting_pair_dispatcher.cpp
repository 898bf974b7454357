#include "platform/physics/resting_pair_dispatcher.h"

#include <cstring>
#include <functional>

namespace qv {

namespace {

bool sameBytes(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Equal in every byte but the age (which no pass reads, only carries on or counts up).
bool sameButAge(const btManifoldPoint& a, const btManifoldPoint& b) {
    btManifoldPoint x, y;
    std::memcpy(static_cast<void*>(&x), &a, sizeof x);
    std::memcpy(static_cast<void*>(&y), &b, sizeof y);
    x.m_lifeTime = y.m_lifeTime = 0;
    return sameBytes(&x, &y, sizeof x);
}

}  // namespace

RestingPairDispatcher::RestingPairDispatcher(btCollisionConfiguration* config)
    : btCollisionDispatcher(config) {
    setNearCallback(&RestingPairDispatcher::nearCallback);
}

void RestingPairDispatcher::forgetAll() {
    records_.clear();
}

std::size_t RestingPairDispatcher::KeyHash::operator()(const Key& k) const {
    const std::size_t a = std::hash<const void*>()(k.first);
    return a ^ (std::hash<const void*>()(k.second) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

bool RestingPairDispatcher::PairInputs::operator==(const PairInputs& o) const {
    return sameBytes(this, &o, sizeof *this);
}

void RestingPairDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache,
                                                      const btDispatcherInfo& dispatchInfo,
                                                      btDispatcher* dispatcher) {
    ++step_;
    // Now and then, drop the records of pairs that stopped resting or went away.
    if (step_ % 64 == 0)
        std::erase_if(records_, [this](const auto& r) { return r.second.seenInStep + 1 < step_; });
    btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, dispatchInfo, dispatcher);
}

void RestingPairDispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                         const btDispatcherInfo& info) {
    // Installed on this class only (see the constructor).
    auto& self = static_cast<RestingPairDispatcher&>(dispatcher);
    if (!self.leaveOut_ || !restingPair(pair)) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    self.visit(pair, info);
}

// A body asleep against something that is not a body (static solids and triggers), with the
// pair's collision algorithm made by an earlier pass.
bool RestingPairDispatcher::restingPair(const btBroadphasePair& pair) {
    if (!pair.m_algorithm) return false;
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btRigidBody* ra = btRigidBody::upcast(a);
    const btRigidBody* rb = btRigidBody::upcast(b);
    if (ra && !rb) return ra->getActivationState() == ISLAND_SLEEPING;
    if (rb && !ra) return rb->getActivationState() == ISLAND_SLEEPING;
    return false;
}

RestingPairDispatcher::PairInputs RestingPairDispatcher::inputsOf(const btBroadphasePair& pair) {
    PairInputs in;
    std::memset(static_cast<void*>(&in), 0, sizeof in);  // padding too: compared as bytes
    auto read = [](ObjectInputs& o, const btCollisionObject* c) {
        std::memcpy(o.pose, &c->getWorldTransform(), sizeof o.pose);
        o.shape = c->getCollisionShape();
        o.margin = o.shape ? o.shape->getMargin() : 0;
        if (o.shape) std::memcpy(o.scaling, &o.shape->getLocalScaling(), sizeof o.scaling);
        o.friction = c->getFriction();
        o.restitution = c->getRestitution();
        o.rollingFriction = c->getRollingFriction();
        o.spinningFriction = c->getSpinningFriction();
        o.contactStiffness = c->getContactStiffness();
        o.contactDamping = c->getContactDamping();
        o.flags = c->getCollisionFlags();
        o.activation = c->getActivationState();
    };
    read(in.a, static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject));
    read(in.b, static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    return in;
}

void RestingPairDispatcher::copyManifolds(btCollisionAlgorithm& algorithm,
                                          std::vector<ManifoldCopy>& out) {
    scratch_.resize(0);
    algorithm.getAllContactManifolds(scratch_);
    out.resize(std::size_t(scratch_.size()));
    for (int i = 0; i < scratch_.size(); ++i) {
        const btPersistentManifold* m = scratch_[i];
        ManifoldCopy& c = out[std::size_t(i)];
        c.manifold = scratch_[i];
        c.body0 = m->getBody0();
        c.body1 = m->getBody1();
        c.count = m->getNumContacts();
        for (int p = 0; p < c.count; ++p) {
            std::memcpy(static_cast<void*>(&c.points[p]), &m->getContactPoint(p),
                        sizeof(btManifoldPoint));
            c.ageAdded[p] = 0;
        }
    }
}

bool RestingPairDispatcher::stillAsCopied(btCollisionAlgorithm& algorithm,
                                          const std::vector<ManifoldCopy>& copies) {
    scratch_.resize(0);
    algorithm.getAllContactManifolds(scratch_);
    if (std::size_t(scratch_.size()) != copies.size()) return false;
    for (int i = 0; i < scratch_.size(); ++i) {
        const btPersistentManifold* m = scratch_[i];
        const ManifoldCopy& c = copies[std::size_t(i)];
        if (m != c.manifold || m->getBody0() != c.body0 || m->getBody1() != c.body1 ||
            m->getNumContacts() != c.count)
            return false;
        for (int p = 0; p < c.count; ++p)
            if (!sameBytes(&m->getContactPoint(p), &c.points[p], sizeof(btManifoldPoint)))
                return false;
    }
    return true;
}

/*
 * A resting pair: left out when the last two passes over it changed nothing but the ages, by
 * the same amounts, and nothing they read has changed since; otherwise run as Bullet would, and
 * compared before and after. Two passes, not one: a point's age is carried on, counted up or
 * started afresh by a pass, and only two equal steps tell "counted up by n" from "started at n".
 */
void RestingPairDispatcher::visit(btBroadphasePair& pair, const btDispatcherInfo& info) {
    Record& rec = records_[Key{pair.m_pProxy0, pair.m_pProxy1}];
    if (rec.seenInStep + 1 != step_) rec = Record{};  // not resting in the last step
    rec.seenInStep = step_;
    const PairInputs inputs = inputsOf(pair);
    btCollisionAlgorithm* algorithm = pair.m_algorithm;
    const bool unchanged = rec.algorithm == algorithm && rec.inputs == inputs;

    if (rec.settled && unchanged && stillAsCopied(*algorithm, rec.manifolds)) {
        // stillAsCopied left the pair's manifolds in scratch_, in the order of the copies.
        for (int i = 0; i < scratch_.size(); ++i) {
            ManifoldCopy& c = rec.manifolds[std::size_t(i)];
            for (int p = 0; p < c.count; ++p) {
                scratch_[i]->getContactPoint(p).m_lifeTime += c.ageAdded[p];
                c.points[p].m_lifeTime += c.ageAdded[p];
            }
        }
        ++leftOut_;
        return;
    }

    copyManifolds(*algorithm, before_);
    btCollisionDispatcher::defaultNearCallback(pair, *this, info);
    std::vector<ManifoldCopy> after;
    if (pair.m_algorithm) copyManifolds(*pair.m_algorithm, after);

    bool quiet = pair.m_algorithm == algorithm && before_.size() == after.size();
    for (std::size_t i = 0; quiet && i < after.size(); ++i) {
        const ManifoldCopy &b = before_[i], &a = after[i];
        quiet = a.manifold == b.manifold && a.body0 == b.body0 && a.body1 == b.body1 &&
                a.count == b.count;
        for (int p = 0; quiet && p < a.count; ++p) {
            quiet = sameButAge(a.points[p], b.points[p]);
            after[i].ageAdded[p] = a.points[p].m_lifeTime - b.points[p].m_lifeTime;
        }
    }
    // Quiet twice running, with the same ages added: settled.
    bool sameAges = quiet && unchanged && rec.manifolds.size() == after.size();
    for (std::size_t i = 0; sameAges && i < after.size(); ++i)
        sameAges = after[i].count == rec.manifolds[i].count &&
                   sameBytes(after[i].ageAdded, rec.manifolds[i].ageAdded,
                             sizeof(int) * std::size_t(after[i].count));
    rec.settled = quiet && sameAges && rec.wasQuiet;
    rec.wasQuiet = quiet;
    rec.algorithm = pair.m_algorithm;
    rec.inputs = inputs;
    rec.manifolds = std::move(after);
}

}  // namespace qv
