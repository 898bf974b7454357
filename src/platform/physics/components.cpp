// Rigidbody, colliders and Terrain: the component side. Their Bullet objects live in the world.
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/bullet_world_internal.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"

namespace qv {

namespace {
// The record is the world's own, kept on the component while the body is in the world, so
// reading a velocity costs no lookup.
btRigidBody* liveBody(const BodyRec* r) {
    // Null before the first build and while the record is dirty, when the Bullet body is due to be
    // replaced; callers then fall back on the component's own fields.
    return r && !r->dirty ? r->body.get() : nullptr;
}
}  // namespace

// --- Rigidbody ------------------------------------------------------------------------------

PhysicsWorld* Rigidbody::world() const {
    return engine().system<PhysicsWorld>();
}

// Only registers the body. The Bullet body is made by rebuild() at the start of the next fixed
// step, so until then velocities live in this component.
void Rigidbody::onEnable() {
    if (PhysicsWorld* w = world()) w->add(*this);
}

// remove() first copies the Bullet body's velocities back into this component, so a later enable
// carries on with them.
void Rigidbody::onDisable() {
    if (PhysicsWorld* w = world()) w->remove(*this);
}

// Only the flag changes here. rebuild() compares it with the value last applied and makes a new
// Bullet body at the next step; clearing the stored velocities on release fits the start from rest
// that buildBody gives.
void Rigidbody::setKinematic(bool on) {
    if (on == kinematic_) return;
    kinematic_ = on;
    if (!on) velocity_ = angularVelocity_ = glm::vec3(0.0f);
}

glm::vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = liveBody(rec_)) return toGlm(b->getLinearVelocity());
    return kinematic_ ? glm::vec3(0.0f) : velocity_;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
    if (kinematic_) return;  // a held body moves only through its transform
    // Kept even without a live body: the first buildBody starts from this value.
    velocity_ = v;
    if (btRigidBody* b = liveBody(rec_)) {
        b->setLinearVelocity(toBt(v));
        // A sleeping body is not integrated, so without waking it the new velocity would move
        // nothing.
        b->activate(true);
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = liveBody(rec_)) return toGlm(b->getAngularVelocity());
    return kinematic_ ? glm::vec3(0.0f) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
    if (kinematic_) return;
    angularVelocity_ = w;
    if (btRigidBody* b = liveBody(rec_)) {
        b->setAngularVelocity(toBt(w));
        b->activate(true);
    }
}

// Pushes only add up here; applyPushes hands the sums to Bullet once per step and clears them. A
// single NaN would spoil the whole sum, so non-finite input is dropped.
void Rigidbody::addForce(const glm::vec3& v, ForceMode mode) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return;
    // The same floor buildBody and applyPushes use, so a mass of zero never divides by zero.
    const float m = std::max(mass, 1e-4f);
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += v;
            break;
        case ForceMode::Acceleration:
            pendingAccel_ += v;
            break;
        case ForceMode::Impulse:
            // An impulse of 600 on a mass of 1200 adds 0.5 to the velocity. The mass is the one at
            // the time of the call.
            pendingDeltaV_ += v / m;
            break;
        case ForceMode::VelocityChange:
            pendingDeltaV_ += v;
            break;
    }
}

// A pending force of 2400 on a mass of 1200 plus a pending acceleration of 3 gives 5. Gravity and
// pending velocity changes are not included.
glm::vec3 Rigidbody::pendingAcceleration() const {
    return pendingAccel_ + pendingForce_ / std::max(mass, 1e-4f);
}

// Goes through the transform: followBodyWrites sees its new version at the next step and places
// the Bullet body there, which for a dynamic body is a teleport.
void Rigidbody::movePosition(const glm::vec3& p) {
    transform().setPosition(p);
}
void Rigidbody::moveRotation(const glm::quat& q) {
    transform().setRotation(q);
}

void Rigidbody::describe(ClassInfo<Rigidbody>& c) {
    c.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("centerOfMass", &Rigidbody::centerOfMass)
        .field("isKinematic", &Rigidbody::kinematic_);
}

// --- colliders ------------------------------------------------------------------------------

PhysicsWorld* Collider::world() const {
    return engine().system<PhysicsWorld>();
}

void Collider::onEnable() {
    if (PhysicsWorld* w = world()) w->add(*this);
}

void Collider::onDisable() {
    if (PhysicsWorld* w = world()) w->remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Until the collider is built, a null body in its record may just mean that rebuild() has not
    // assigned one yet; afterwards it means static.
    if (PhysicsWorld* w = world())
        if (ColliderRec* r = w->impl().find(this); r && r->built)
            return r->body ? r->body->rb : nullptr;
    // Not simulated yet: the nearest body up the hierarchy.
    return gameObject().getComponentInParent<Rigidbody>();
}

const std::string& Collider::tag() const {
    return gameObject().tag();
}
bool Collider::compareTag(std::string_view t) const {
    return gameObject().compareTag(t);
}

namespace {
// World bounds of a collider: its own object, or its child shape inside a body's compound.
bool colliderBounds(const Collider& c, PhysicsWorld* w, btVector3& lo, btVector3& hi) {
    if (!w) return false;
    ColliderRec* r = w->impl().find(&c);
    if (!r) return false;
    if (r->object) {
        r->object->getCollisionShape()->getAabb(r->object->getWorldTransform(), lo, hi);
        return true;
    }
    if (!r->body || !r->body->body) return false;
    const BodyRec& b = *r->body;
    for (std::size_t i = 0; i < b.children.size(); ++i)
        if (b.children[i] == &c) {
            // Children and compound shapes are added in step by buildBody, so one index serves
            // both. Child poses are relative to the centre of mass, as is the body's world
            // transform.
            const btTransform t =
                b.body->getWorldTransform() * b.compound->getChildTransform(int(i));
            b.compound->getChildShape(int(i))->getAabb(t, lo, hi);
            return true;
        }
    return false;
}
}  // namespace

glm::vec3 Collider::boundsMin() const {
    btVector3 lo, hi;
    return colliderBounds(*this, world(), lo, hi) ? toGlm(lo) : glm::vec3(0.0f);
}

glm::vec3 Collider::boundsMax() const {
    btVector3 lo, hi;
    return colliderBounds(*this, world(), lo, hi) ? toGlm(hi) : glm::vec3(0.0f);
}

void Collider::describe(ClassInfo<Collider>& c) {
    c.field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness);
}

void BoxCollider::describe(ClassInfo<BoxCollider>& c) {
    c.inherits<Collider>().field("size", &BoxCollider::size);
}

void SphereCollider::describe(ClassInfo<SphereCollider>& c) {
    c.inherits<Collider>().field("radius", &SphereCollider::radius);
}

void CapsuleCollider::describe(ClassInfo<CapsuleCollider>& c) {
    c.inherits<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

// Indices are checked only when the shape is built: one out of range logs an error and leaves the
// collider without a shape, and leftovers are ignored (7 indices make 2 triangles).
void MeshCollider::setMesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    markShapeChanged();
}

void MeshCollider::describe(ClassInfo<MeshCollider>& c) {
    c.inherits<Collider>().field("convex", &MeshCollider::convex);
}

void TerrainCollider::describe(ClassInfo<TerrainCollider>& c) {
    c.inherits<Collider>();
}

// --- Terrain --------------------------------------------------------------------------------

float Terrain::sampleHeight(float x, float z) const {
    const int n = resolution;
    // Fewer than two samples a side leave no cell to interpolate in, and a zero size would divide
    // by zero.
    if (n < 2 || heights.size() != std::size_t(n) * std::size_t(n) || size.x <= 0 || size.z <= 0)
        return 0.0f;
    const float gx = std::clamp(x / size.x, 0.0f, 1.0f) * float(n - 1);
    const float gz = std::clamp(z / size.z, 0.0f, 1.0f) * float(n - 1);
    // The last cell starts at n - 2. With resolution 5 and size 100, x = 100 gives gx = 4, x0 = 3
    // and fx = 1, so column 4 is read and never column 5.
    const int x0 = std::min(int(gx), n - 2), z0 = std::min(int(gz), n - 2);
    const float fx = gx - float(x0), fz = gz - float(z0);
    auto h = [&](int i, int j) { return heights[std::size_t(j) * n + i]; };
    // Bilinear, in the terrain's local units. The collision surface splits a cell into two
    // triangles, so the two can differ inside it: corners 0, 0, 0 and 4 give 1 in the middle here,
    // but 0 or 2 on a diagonal.
    const float a = h(x0, z0) + (h(x0 + 1, z0) - h(x0, z0)) * fx;
    const float b = h(x0, z0 + 1) + (h(x0 + 1, z0 + 1) - h(x0, z0 + 1)) * fx;
    return a + (b - a) * fz;
}

float Terrain::minHeight() const {
    return heights.empty() ? 0.0f : *std::min_element(heights.begin(), heights.end());
}

float Terrain::maxHeight() const {
    return heights.empty() ? 0.0f : *std::max_element(heights.begin(), heights.end());
}

// Keeps heights at resolution squared, which sampleHeight and the collider's build both require; n
// = 1 becomes 2, with 4 heights. A collider already built holds its own copy and keeps the old
// surface until it is rebuilt.
void Terrain::setFlat(int n, float h) {
    resolution = std::max(n, 2);
    heights.assign(std::size_t(resolution) * std::size_t(resolution), h);
}

void Terrain::describe(ClassInfo<Terrain>& c) {
    c.field("resolution", &Terrain::resolution)
        .field("heights", &Terrain::heights)
        .field("size", &Terrain::size)
        .field("textureLayers", &Terrain::textureLayers)
        .field("heightmapPixelError", &Terrain::heightmapPixelError);
}

}  // namespace qv
