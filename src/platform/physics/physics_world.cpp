#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/box_mesh_collision.h"
#include "platform/physics/bullet_world_internal.h"
#include "platform/physics/collider.h"
#include "platform/physics/resting_pair_dispatcher.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"

namespace qv {

btTransform poseOf(const Transform& t) {
    return btTransform(toBt(t.rotation()), toBt(t.position()));
}

namespace {

// Builds the Bullet shape for one collider, scaled by its object's world scale. `onBody` asks for
// a shape a moving body can carry (triangle meshes become their convex hull).
std::unique_ptr<ShapeHolder> buildShape(Collider& c, bool onBody) {
    auto h = std::make_unique<ShapeHolder>();
    const glm::vec3 s = glm::abs(c.transform().lossyScale());
    h->offset.setOrigin(toBt(c.center * s));
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        h->shape = std::make_unique<btBoxShape>(
            toBt(glm::max(glm::abs(box->size) * s * 0.5f, glm::vec3(1e-3f))));
    } else if (auto* sph = dynamic_cast<SphereCollider*>(&c)) {
        const float r = std::abs(sph->radius) * std::max({s.x, s.y, s.z});
        h->shape = std::make_unique<btSphereShape>(std::max(r, 1e-3f));
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
        const int axis = std::clamp(cap->direction, 0, 2);
        const float along = s[axis];
        const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        const float r = std::max(std::abs(cap->radius) * across, 1e-3f);
        const float cyl = std::max(std::abs(cap->height) * along - 2 * r, 0.0f);
        if (axis == 0)
            h->shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (axis == 1)
            h->shape = std::make_unique<btCapsuleShape>(r, cyl);
        else
            h->shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        for (const glm::vec3& v : mesh->vertices()) h->vertices.push_back(toBt(v * s));
        const auto& idx = mesh->indices();
        const std::size_t tris = idx.size() / 3;
        bool valid = !h->vertices.empty();
        for (std::size_t i = 0; i < tris * 3 && valid; ++i) valid = idx[i] < h->vertices.size();
        if (!valid) {
            log::errorf("MeshCollider on '{}': no vertices or an index out of range",
                        c.gameObject().name());
            return nullptr;
        }
        if (mesh->convex || onBody || tris == 0) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const btVector3& v : h->vertices) hull->addPoint(v, false);
            hull->recalcLocalAabb();
            h->shape = std::move(hull);
        } else {
            h->indices.assign(idx.begin(), idx.begin() + tris * 3);
            h->mesh = std::make_unique<btTriangleIndexVertexArray>(
                int(tris), h->indices.data(), int(3 * sizeof(int)), int(h->vertices.size()),
                &h->vertices[0].m_floats[0], int(sizeof(btVector3)));
            auto shape = std::make_unique<btBvhTriangleMeshShape>(h->mesh.get(), true, true);
            h->edges = std::make_unique<btTriangleInfoMap>();
            btGenerateInternalEdgeInfo(shape.get(), h->edges.get());
            h->shape = std::move(shape);
        }
    } else if (dynamic_cast<TerrainCollider*>(&c)) {
        const Terrain* t = c.gameObject().getComponent<Terrain>();
        if (!t || t->resolution < 2 ||
            t->heights.size() != std::size_t(t->resolution) * std::size_t(t->resolution)) {
            log::errorf("TerrainCollider on '{}' needs a Terrain with resolution^2 heights",
                        c.gameObject().name());
            return nullptr;
        }
        h->heights = t->heights;
        const float lo = t->minHeight(), hi = std::max(t->maxHeight(), t->minHeight() + 1e-3f);
        auto hf = std::make_unique<LazyEdgeHeightfield>(t->resolution, t->resolution,
                                                        h->heights.data(), lo, hi, 1, false);
        const float cell = 1.0f / float(t->resolution - 1);
        hf->setLocalScaling(btVector3(t->size.x * cell * s.x, s.y, t->size.z * cell * s.z));
        // Bullet centres the field on its bounds; our grid starts at the object's origin.
        h->offset.setOrigin(
            btVector3(t->size.x * s.x * 0.5f, (lo + hi) * 0.5f * s.y, t->size.z * s.z * 0.5f));
        h->edges = std::make_unique<btTriangleInfoMap>();
        hf->setLazyEdges(h->edges.get());
        h->shape = std::move(hf);
    }
    if (!h->shape) return nullptr;
    return h;
}

// A contact on a mesh or terrain takes the normal of the triangle's face, not of the edge it
// was found on: without this a car whose body scrapes the road is stopped dead at a seam.
void adjustContact(btManifoldPoint& cp, const btCollisionObjectWrapper* surface,
                   const btCollisionObjectWrapper* other, int part, int index) {
    const btCollisionShape* shape = surface->getCollisionObject()->getCollisionShape();
    if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE)
        static_cast<LazyEdgeHeightfield*>(const_cast<btCollisionShape*>(shape))
            ->prepareEdges(part, index);
    btAdjustInternalEdgeContacts(cp, surface, other, part, index);
}

bool smoothInternalEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int partA,
                         int indexA, const btCollisionObjectWrapper* b, int partB, int indexB) {
    const int mask = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b->getCollisionObject()->getCollisionFlags() & mask)
        adjustContact(cp, b, a, partB, indexB);
    else if (a->getCollisionObject()->getCollisionFlags() & mask)
        adjustContact(cp, a, b, partA, indexA);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void LazyEdgeHeightfield::setLazyEdges(btTriangleInfoMap* map) {
    edges_ = map;
    setTriangleInfoMap(map);
    done_.assign(std::size_t(m_heightStickWidth) * std::size_t(m_heightStickLength), false);
}

// Bullet names a field's triangles by cell: part 2x or 2x+1, index y. The whole-field pass that
// works out seams is run over the cell's neighbourhood only (region_), each triangle in it
// looking at its own neighbours as it would in the whole pass.
void LazyEdgeHeightfield::prepareEdges(int partId, int triangleIndex) {
    const int x = partId / 2, y = triangleIndex;
    if (!edges_ || x < 0 || y < 0 || x + 1 >= m_heightStickWidth || y + 1 >= m_heightStickLength)
        return;
    const std::size_t cell = std::size_t(y) * std::size_t(m_heightStickWidth) + std::size_t(x);
    if (done_[cell]) return;
    done_[cell] = true;
    btVector3 corner[4];
    getVertex(x, y, corner[0]);
    getVertex(x + 1, y, corner[1]);
    getVertex(x, y + 1, corner[2]);
    getVertex(x + 1, y + 1, corner[3]);
    btVector3 region[2] = {corner[0], corner[0]};
    for (const btVector3& c : corner) {
        region[0].setMin(c);
        region[1].setMax(c);
    }
    setTriangleInfoMap(nullptr);  // Bullet fills a map only into a field without one
    region_ = region;
    btGenerateInternalEdgeInfo(this, edges_);
    region_ = nullptr;
}

void LazyEdgeHeightfield::processAllTriangles(btTriangleCallback* callback,
                                              const btVector3& aabbMin,
                                              const btVector3& aabbMax) const {
    // The whole-field pass asks for everything, from minus to plus the largest float.
    if (region_ && aabbMin.x() <= -BT_LARGE_FLOAT && aabbMax.x() >= BT_LARGE_FLOAT)
        btHeightfieldTerrainShape::processAllTriangles(callback, region_[0], region_[1]);
    else
        btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
}

PhysicsWorldImpl::PhysicsWorldImpl() {
    // Bullet's default pools hold 4,096 contact manifolds and collision algorithms (4 MB, all
    // touched when the free lists are laid out); a race has a few dozen touching pairs, and a
    // pool that runs out takes more from the heap, so smaller pools change no result. The
    // algorithm pool's slots are made big enough for the box-against-mesh algorithm too.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 256;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    pools.m_customCollisionAlgorithmMaxElementSize = BoxMeshCollision::poolSize();
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<RestingPairDispatcher>(config.get());
    BoxMeshCollision::install(*dispatcher);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), config.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    gContactAddedCallback = smoothInternalEdges;
    // Static objects move only when game code moves them; their bounds are updated then.
    world->setForceUpdateAllAabbs(false);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    for (auto* c : colliderOrder) destroyStandalone(*c);
    for (auto* b : bodyOrder) destroyBody(*b);
    // Actions (vehicles) are owned by their controllers; a world going first must not touch
    // them later.
    for (int i = world->getNumConstraints() - 1; i >= 0; --i)
        world->removeConstraint(world->getConstraint(i));
}

// Bullet numbers every proxy from one counter and orders contact pairs by those numbers, so a
// level played after the menus would solve its contacts in another order than the same level
// started directly. A world left empty (a scene switch) starts its numbering afresh.
void PhysicsWorldImpl::restartWhenEmpty() {
    if (world->getNumCollisionObjects() != 0) return;
    auto fresh = std::make_unique<btDbvtBroadphase>();
    world->setBroadphase(fresh.get());
    broadphase = std::move(fresh);
    solver->reset();
}

void PhysicsWorldImpl::destroyStandalone(ColliderRec& c) {
    if (c.object) {
        world->removeCollisionObject(c.object.get());
        dispatcher->forgetAll();
        restartWhenEmpty();
    }
    c.object.reset();
    c.shape.reset();
    c.built = false;
}

void PhysicsWorldImpl::destroyBody(BodyRec& b) {
    if (b.body && b.onBodyGone) {
        auto gone = std::move(b.onBodyGone);
        b.onBodyGone = nullptr;
        gone();
    }
    if (b.body) {
        world->removeRigidBody(b.body.get());
        dispatcher->forgetAll();
        restartWhenEmpty();
    }
    b.body.reset();
    b.compound.reset();
    b.shapes.clear();
    b.children.clear();
}

void PhysicsWorldImpl::dropContacts(const Collider* c) {
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [c](const Pair& p) { return p.a.raw() == c || p.b.raw() == c; }),
                   contacts.end());
}

void PhysicsWorldImpl::buildStandalone(ColliderRec& c) {
    destroyStandalone(c);
    c.shapeVersion = c.collider->shapeVersion();
    c.builtScale = c.collider->transform().lossyScale();
    if (c.prepared && !c.body && c.preparedVersion == c.shapeVersion &&
        c.preparedScale == c.builtScale)
        c.shape = std::move(c.prepared);
    else
        c.shape = buildShape(*c.collider, c.body != nullptr);
    c.prepared.reset();
    c.built = true;
    if (!c.shape) return;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape->shape.get());
    obj->setUserPointer(&c);
    obj->setFriction(c.collider->friction);
    obj->setRestitution(c.collider->bounciness);
    if (c.shape->edges)
        obj->setCollisionFlags(obj->getCollisionFlags() |
                               btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    int group = kGroupStatic, mask = kMaskStatic;
    if (c.collider->isTrigger) {
        obj->setCollisionFlags(obj->getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Triggers are tested every step, also against resting bodies.
        obj->setActivationState(DISABLE_DEACTIVATION);
        group = c.body ? kGroupTriggerBody : kGroupTriggerStatic;
        mask = c.body ? kMaskTriggerBody : kMaskTriggerStatic;
    }
    const Transform& t = c.collider->transform();
    btTransform pose = poseOf(t) * c.shape->offset;
    if (c.body) {
        // Pose relative to the body's centre of mass, so it follows the body each step.
        const btTransform bodyObj = poseOf(c.body->rb->transform());
        c.relToBody = (bodyObj * c.body->com).inverse() * pose;
        if (c.body->body) pose = c.body->body->getWorldTransform() * c.relToBody;
        if (c.body->body) obj->setIgnoreCollisionCheck(c.body->body.get(), true);
        c.body->triggers.push_back(&c);
    }
    obj->setWorldTransform(pose);
    c.poseVersion = t.version();
    world->addCollisionObject(obj.get(), group, mask);
    dispatcher->forgetAll();
    c.object = std::move(obj);
}

void PhysicsWorldImpl::prepareShapes() {
    for (ColliderRec* c : colliderOrder) {
        auto* mesh = dynamic_cast<MeshCollider*>(c->collider);
        if (c->built || !mesh || mesh->convex) continue;
        // Only a collider no registered body carries is built standalone as a triangle mesh.
        bool onBody = false;
        for (Transform* t = &c->collider->transform(); t && !onBody; t = t->parent())
            for (Rigidbody* rb : t->gameObject().getComponents<Rigidbody>())
                if (find(rb)) onBody = true;
        if (onBody) continue;
        c->preparedVersion = c->collider->shapeVersion();
        c->preparedScale = c->collider->transform().lossyScale();
        c->prepared = buildShape(*c->collider, false);
    }
}

void PhysicsWorldImpl::buildBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    glm::vec3 keepV = rb.velocity_, keepW = rb.angularVelocity_;
    if (b.body) {
        keepV = toGlm(b.body->getLinearVelocity());
        keepW = toGlm(b.body->getAngularVelocity());
    }
    if (b.released) keepV = keepW = glm::vec3(0.0f);
    b.released = false;
    destroyBody(b);
    b.dirty = false;
    b.triggers.clear();
    b.com = btTransform(btQuaternion::getIdentity(), toBt(rb.centerOfMass));
    b.builtScale = rb.transform().lossyScale();
    b.compound = std::make_unique<btCompoundShape>(true, 4);
    const btTransform objPose = poseOf(rb.transform());
    const btTransform comInv = b.com.inverse();
    for (ColliderRec* c : colliderOrder) {
        if (c->body != &b || c->collider->isTrigger) continue;
        auto h = buildShape(*c->collider, true);
        c->shapeVersion = c->collider->shapeVersion();
        c->built = true;
        if (!h) continue;
        // Child pose in the body frame (the centre of mass).
        const btTransform childPose = poseOf(c->collider->transform()) * h->offset;
        b.compound->addChildShape(comInv * objPose.inverse() * childPose, h->shape.get());
        b.children.push_back(c->collider);
        b.shapes.push_back(std::move(h));
    }
    const bool solid = b.compound->getNumChildShapes() > 0;
    const float mass = std::max(rb.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (solid)
        b.compound->calculateLocalInertia(mass, inertia);
    else
        inertia = btVector3(1, 1, 1) * (0.4f * mass * 0.25f);  // a small ball's, for bare bodies
    // Kinematic bodies have infinite mass for the solver: nothing pushes them.
    btRigidBody::btRigidBodyConstructionInfo info(rb.kinematic_ ? 0.0f : mass, nullptr,
                                                  b.compound.get(),
                                                  rb.kinematic_ ? btVector3(0, 0, 0) : inertia);
    info.m_friction = 0.6f;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setWorldTransform(objPose * b.com);
    b.body->setInterpolationWorldTransform(objPose * b.com);
    if (!b.children.empty()) {
        const Collider* first = b.children.front();
        b.body->setFriction(first->friction);
        b.body->setRestitution(first->bounciness);
    }
    b.appliedMass = rb.mass;
    b.appliedCom = rb.centerOfMass;
    b.appliedKinematic = rb.kinematic_;
    b.appliedGravity = rb.useGravity;
    b.appliedDrag = rb.drag;
    b.appliedAngularDrag = rb.angularDrag;
    b.body->setDamping(std::clamp(rb.drag * 0.02f, 0.0f, 1.0f),
                       std::clamp(rb.angularDrag * 0.02f, 0.0f, 1.0f));
    if (rb.kinematic_) {
        b.body->setCollisionFlags(
            (b.body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
            btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        b.body->setLinearVelocity(toBt(keepV));
        b.body->setAngularVelocity(toBt(keepW));
    }
    world->addRigidBody(b.body.get(), solid ? kGroupBody : kGroupNone, solid ? kMaskBody : 0);
    dispatcher->forgetAll();
    if (rb.kinematic_) b.body->forceActivationState(DISABLE_DEACTIVATION);
    if (!rb.useGravity) {
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.body->setGravity(btVector3(0, 0, 0));
    }
    b.poseVersion = rb.transform().version();
    // Triggers riding on this body are rebuilt against the new body.
    for (ColliderRec* c : colliderOrder)
        if (c->body == &b && c->collider->isTrigger) buildStandalone(*c);
}

void PhysicsWorldImpl::rebuild() {
    if (structureDirty) {
        structureDirty = false;
        // Which body does each collider move with? The nearest registered body up the chain.
        for (ColliderRec* c : colliderOrder) {
            BodyRec* found = nullptr;
            for (Transform* t = &c->collider->transform(); t && !found; t = t->parent())
                for (Rigidbody* rb : t->gameObject().getComponents<Rigidbody>())
                    if (BodyRec* r = find(rb)) {
                        found = r;
                        break;
                    }
            if (found != c->body || !c->built) {
                if (c->body) c->body->dirty = true;
                if (found) found->dirty = true;
                if (c->object) destroyStandalone(*c);
                c->body = found;
                c->built = false;
            }
        }
    }
    for (BodyRec* b : bodyOrder) {
        const Rigidbody& rb = *b->rb;
        if (rb.kinematic_ != b->appliedKinematic) {
            b->dirty = true;
            // A released body starts from rest; a held one keeps nothing either.
            b->released = true;
        }
        if (!b->dirty && (rb.mass != b->appliedMass || rb.centerOfMass != b->appliedCom))
            b->dirty = true;
        if (b->dirty) buildBody(*b);
    }
    for (ColliderRec* c : colliderOrder) {
        const bool changed = c->collider->shapeVersion() != c->shapeVersion;
        if (c->body && !c->collider->isTrigger) {
            if (changed) {
                buildBody(*c->body);
            }
        } else if (!c->built || changed) {
            if (c->body) {
                // A rebuilt trigger re-registers itself with its body.
                auto& tr = c->body->triggers;
                tr.erase(std::remove(tr.begin(), tr.end(), c), tr.end());
            }
            buildStandalone(*c);
        }
    }
}

// A kinematic body follows its transform; a dynamic body whose transform was written is moved
// there. Gravity and drag flags written since the last step are applied too.
void PhysicsWorldImpl::followBodyWrites(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    // A body scaled by code gets its shapes rebuilt at the new size.
    if (rb.transform().version() != b.poseVersion && rb.transform().lossyScale() != b.builtScale)
        buildBody(b);
    btRigidBody* body = b.body.get();
    if (rb.useGravity != b.appliedGravity) {
        b.appliedGravity = rb.useGravity;
        if (rb.useGravity) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(world->getGravity());
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        body->activate(true);
    }
    if (rb.drag != b.appliedDrag || rb.angularDrag != b.appliedAngularDrag) {
        b.appliedDrag = rb.drag;
        b.appliedAngularDrag = rb.angularDrag;
        body->setDamping(std::clamp(rb.drag * 0.02f, 0.0f, 1.0f),
                         std::clamp(rb.angularDrag * 0.02f, 0.0f, 1.0f));
    }
    const unsigned version = rb.transform().version();
    if (version != b.poseVersion) {
        b.poseVersion = version;
        const btTransform pose = poseOf(rb.transform()) * b.com;
        body->setWorldTransform(pose);
        if (!rb.kinematic_) {
            // A teleport: no swept motion between the old and new pose.
            body->setInterpolationWorldTransform(pose);
            b.hasPrev = false;
            body->activate(true);
        }
    }
}

// What addForce and velocity changes accumulated since the last step; a kinematic body drops it.
void PhysicsWorldImpl::applyPushes(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody* body = b.body.get();
    if (!rb.kinematic_) {
        const glm::vec3 force = rb.pendingAccel_ * std::max(rb.mass, 1e-4f) + rb.pendingForce_;
        if (force != glm::vec3(0.0f)) {
            body->applyCentralForce(toBt(force));
            body->activate(true);
        }
        if (rb.pendingDeltaV_ != glm::vec3(0.0f)) {
            body->setLinearVelocity(body->getLinearVelocity() + toBt(rb.pendingDeltaV_));
            body->activate(true);
        }
    }
    rb.pendingAccel_ = rb.pendingForce_ = rb.pendingDeltaV_ = glm::vec3(0.0f);
}

// Static colliders and static triggers moved by game code.
void PhysicsWorldImpl::followStaticWrites() {
    for (ColliderRec* c : colliderOrder) {
        if (c->body || !c->object) continue;
        const Transform& t = c->collider->transform();
        const unsigned version = t.version();
        if (version == c->poseVersion) continue;
        c->poseVersion = version;
        if (t.lossyScale() != c->builtScale) {
            buildStandalone(*c);  // scaled by code: rebuilt at the new size and pose
        } else {
            c->object->setWorldTransform(poseOf(t) * c->shape->offset);
            world->updateSingleAabb(c->object.get());
        }
        if (!c->collider->isTrigger) wakeAll = true;
    }
    // A static shape moved or went away: resting bodies must notice (a rising floor).
    if (wakeAll) {
        wakeAll = false;
        for (BodyRec* b : bodyOrder)
            if (!b->rb->kinematic_ && b->body) b->body->activate(true);
    }
}

namespace {
// Hooks may remove hooks (a car switched off by another's step): re-find each by id.
void runHooks(std::map<int, PhysicsWorld::StepHook>& hooks, std::vector<int>& ids, float dt) {
    ids.clear();
    for (auto& entry : hooks) ids.push_back(entry.first);
    for (int id : ids)
        if (auto it = hooks.find(id); it != hooks.end()) it->second(dt);
}
}  // namespace

void PhysicsWorldImpl::runPreStepHooks(float dt) {
    runHooks(preStep, hookIds, dt);
}

void PhysicsWorldImpl::runPostStepHooks(float dt) {
    runHooks(postStep, hookIds, dt);
}

// Triggers riding on bodies take the body's pose before the step's collision pass.
void PhysicsWorldImpl::carryBodyTriggers() {
    for (BodyRec* b : bodyOrder)
        for (ColliderRec* c : b->triggers) {
            if (!c->object) continue;
            c->object->setWorldTransform(b->body->getWorldTransform() * c->relToBody);
            world->updateSingleAabb(c->object.get());
        }
}

// Dynamic bodies' transforms follow the simulation.
void PhysicsWorldImpl::writeBackPoses() {
    for (BodyRec* b : bodyOrder) {
        if (b->rb->kinematic_ || !b->body->isActive()) continue;
        const btTransform pose = b->body->getWorldTransform() * b->com.inverse();
        Transform& t = b->rb->transform();
        t.setPosition(toGlm(pose.getOrigin()));
        t.setRotation(glm::normalize(toGlm(pose.getRotation())));
        b->poseVersion = t.version();
        b->prevPos = b->hasPrev ? b->currPos : t.position();
        b->prevRot = b->hasPrev ? b->currRot : t.rotation();
        b->currPos = t.position();
        b->currRot = t.rotation();
        b->hasPrev = true;
        b->showingBlend = false;
    }
}

namespace {

// The collider a contact point touches. Bodies carry their BodyRec (the compound's child index
// names the part); standalone objects their ColliderRec.
Collider* colliderAt(const btCollisionObject* o, int childIndex) {
    void* up = o->getUserPointer();
    if (!up) return nullptr;
    if (btRigidBody::upcast(o)) {
        auto* b = static_cast<BodyRec*>(up);
        if (b->children.empty()) return nullptr;
        if (childIndex < 0 || childIndex >= int(b->children.size())) childIndex = 0;
        return b->children[childIndex];
    }
    return static_cast<ColliderRec*>(up)->collider;
}

}  // namespace

// Trigger contacts: exact overlaps found by this step's narrow phase, sorted and without
// duplicates.
std::vector<PhysicsWorldImpl::Pair> PhysicsWorldImpl::findTriggerOverlaps() const {
    std::vector<Pair> now;
    btDispatcher* d = world->getDispatcher();
    const int n = d->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const bool trig0 = o0->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        const bool trig1 = o1->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (!trig0 && !trig1) continue;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > 0) continue;
            Collider* a = colliderAt(o0, pt.m_index0);
            Collider* b = colliderAt(o1, pt.m_index1);
            if (!a || !b || a == b) continue;
            ColliderRec* ra = find(a);
            ColliderRec* rbr = find(b);
            if (!ra || !rbr) continue;
            if (!ra->body && !rbr->body) continue;
            if (ra->body && ra->body == rbr->body) continue;  // parts of one body
            Pair pair;
            if (ra->seq < rbr->seq)
                pair = {ra->seq, rbr->seq, Ref<Collider>(a), Ref<Collider>(b)};
            else
                pair = {rbr->seq, ra->seq, Ref<Collider>(b), Ref<Collider>(a)};
            now.push_back(pair);
        }
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end(),
                          [](const auto& x, const auto& y) {
                              return x.seqA == y.seqA && x.seqB == y.seqB;
                          }),
              now.end());
    return now;
}

namespace {

enum class ContactKind { Enter, Stay, Exit };

struct ContactReport {
    ContactKind kind;
    PhysicsWorldImpl::Pair pair;
};

// Both lists sorted: enters, then stays, then exits, each in the order of the pairs.
std::vector<ContactReport> contactChanges(const std::vector<PhysicsWorldImpl::Pair>& before,
                                          const std::vector<PhysicsWorldImpl::Pair>& now) {
    std::size_t i = 0, j = 0;
    std::vector<ContactReport> enters, stays, exits;
    while (i < before.size() || j < now.size()) {
        if (j == now.size() || (i < before.size() && before[i] < now[j])) {
            exits.push_back({ContactKind::Exit, before[i++]});
        } else if (i == before.size() || now[j] < before[i]) {
            enters.push_back({ContactKind::Enter, now[j++]});
        } else {
            stays.push_back({ContactKind::Stay, now[j]});
            ++i, ++j;
        }
    }
    std::vector<ContactReport> reports = std::move(enters);
    reports.insert(reports.end(), stays.begin(), stays.end());
    reports.insert(reports.end(), exits.begin(), exits.end());
    return reports;
}

// Marked for destruction counts as gone: no further report.
bool stillRegistered(const PhysicsWorldImpl& w, const Ref<Collider>& c) {
    Collider* p = c.get();
    return p && p->alive() && p->gameObject().alive() && w.find(p);
}

// One side of a report: to the components of `self`'s object, and of its body's object when
// `self` sits on a child. Stops as soon as a hook ends either collider.
void deliverContact(const PhysicsWorldImpl& w, ContactKind kind, const Ref<Collider>& self,
                    const Ref<Collider>& other) {
    Ref<GameObject> targets[2] = {Ref<GameObject>(&self->gameObject()), {}};
    if (ColliderRec* r = w.find(self.get()); r && r->body) {
        GameObject* bodyObj = &r->body->rb->gameObject();
        if (bodyObj != targets[0].get()) targets[1] = Ref<GameObject>(bodyObj);
    }
    for (const Ref<GameObject>& target : targets) {
        if (!target.raw()) continue;
        // Index loop: hooks may add components; every call re-checks what a hook may end.
        for (std::size_t k = 0;; ++k) {
            GameObject* o = target.get();
            if (!o || !o->activeInHierarchy() || k >= o->components().size()) break;
            Component* comp = o->components()[k].get();
            if (!comp->takesTriggerReports()) continue;  // its hooks would do nothing
            if (!stillRegistered(w, self) || !stillRegistered(w, other)) return;
            if (comp->markedForDestroy()) continue;
            switch (kind) {
                case ContactKind::Enter:
                    comp->onTriggerEnter(*other);
                    break;
                case ContactKind::Stay:
                    comp->onTriggerStay(*other);
                    break;
                case ContactKind::Exit:
                    comp->onTriggerExit(*other);
                    break;
            }
        }
    }
}

}  // namespace

// Deliver. Hooks may switch off or destroy colliders: a pair whose collider is no longer
// registered (or alive) is skipped, and its contact was already dropped silently.
void PhysicsWorldImpl::reportTriggerContacts(std::vector<Pair> now) {
    const std::vector<Pair> before = std::move(contacts);
    contacts = std::move(now);
    for (const ContactReport& r : contactChanges(before, contacts)) {
        if (!stillRegistered(*this, r.pair.a) || !stillRegistered(*this, r.pair.b)) continue;
        deliverContact(*this, r.kind, r.pair.a, r.pair.b);
        if (!stillRegistered(*this, r.pair.a) || !stillRegistered(*this, r.pair.b)) continue;
        deliverContact(*this, r.kind, r.pair.b, r.pair.a);
    }
}

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine), impl_(std::make_unique<PhysicsWorldImpl>()) {}

PhysicsWorld::~PhysicsWorld() {
    for (BodyRec* b : impl_->bodyOrder)
        if (Rigidbody* rb = b->ref.get()) rb->rec_ = nullptr;
    for (ColliderRec* c : impl_->colliderOrder)
        if (Collider* col = c->ref.get()) col->rec_ = nullptr;
}

BodyRec* PhysicsWorldImpl::find(const Rigidbody* rb) {
    return rb ? rb->rec_ : nullptr;
}

ColliderRec* PhysicsWorldImpl::find(const Collider* c) {
    return c ? c->rec_ : nullptr;
}

glm::vec3 PhysicsWorld::gravity() const {
    return toGlm(impl_->world->getGravity());
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
    impl_->world->setGravity(toBt(g));
    for (BodyRec* b : impl_->bodyOrder)
        if (b->body && !b->rb->useGravity) b->body->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::add(Rigidbody& rb) {
    auto& slot = impl_->bodies[&rb];
    if (slot) return;
    slot = std::make_unique<BodyRec>();
    slot->rb = &rb;
    slot->ref.reset(&rb);
    rb.rec_ = slot.get();
    slot->seq = impl_->nextSeq++;
    impl_->bodyOrder.push_back(slot.get());
    impl_->structureDirty = true;
}

void PhysicsWorld::remove(Rigidbody& rb) {
    auto it = impl_->bodies.find(&rb);
    if (it == impl_->bodies.end()) return;
    BodyRec* b = it->second.get();
    // Keep what the body was doing, for a later re-enable.
    if (b->body) {
        rb.velocity_ = toGlm(b->body->getLinearVelocity());
        rb.angularVelocity_ = toGlm(b->body->getAngularVelocity());
    }
    for (ColliderRec* c : impl_->colliderOrder)
        if (c->body == b) {
            if (c->object) impl_->destroyStandalone(*c);
            c->body = nullptr;
            c->built = false;
        }
    impl_->destroyBody(*b);
    impl_->bodyOrder.erase(std::find(impl_->bodyOrder.begin(), impl_->bodyOrder.end(), b));
    rb.rec_ = nullptr;
    impl_->bodies.erase(it);
    impl_->structureDirty = true;
}

void PhysicsWorld::add(Collider& c) {
    auto& slot = impl_->colliders[&c];
    if (slot) return;
    slot = std::make_unique<ColliderRec>();
    slot->collider = &c;
    slot->ref.reset(&c);
    c.rec_ = slot.get();
    slot->seq = impl_->nextSeq++;
    impl_->colliderOrder.push_back(slot.get());
    impl_->structureDirty = true;
}

void PhysicsWorld::remove(Collider& c) {
    auto it = impl_->colliders.find(&c);
    if (it == impl_->colliders.end()) return;
    ColliderRec* r = it->second.get();
    // Leaving silently: a collider switched off or destroyed inside a trigger gets no exit.
    impl_->dropContacts(&c);
    if (r->body) {
        BodyRec* b = r->body;
        auto& tr = b->triggers;
        tr.erase(std::remove(tr.begin(), tr.end(), r), tr.end());
        for (Collider*& child : b->children)
            if (child == &c) child = nullptr;
        if (!c.isTrigger) b->dirty = true;
    }
    if (r->object && !c.isTrigger) impl_->wakeAll = true;
    impl_->destroyStandalone(*r);
    impl_->colliderOrder.erase(
        std::find(impl_->colliderOrder.begin(), impl_->colliderOrder.end(), r));
    c.rec_ = nullptr;
    impl_->colliders.erase(it);
    impl_->structureDirty = true;
}

void PhysicsWorld::onActiveChanged(GameObject& o, bool active) {
    if (active) return;  // components add themselves in onEnable
    for (auto& comp : o.components()) {
        if (auto* c = dynamic_cast<Collider*>(comp.get())) remove(*c);
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) remove(*rb);
    }
}

void PhysicsWorld::onComponentRemoved(Component& comp) {
    if (auto* c = dynamic_cast<Collider*>(&comp)) remove(*c);
    if (auto* rb = dynamic_cast<Rigidbody*>(&comp)) remove(*rb);
}

int PhysicsWorld::addPreStepHook(StepHook h) {
    const int id = impl_->nextHookId++;
    impl_->preStep[id] = std::move(h);
    return id;
}

void PhysicsWorld::removePreStepHook(int id) {
    impl_->preStep.erase(id);
}

int PhysicsWorld::addPostStepHook(StepHook h) {
    const int id = impl_->nextHookId++;
    impl_->postStep[id] = std::move(h);
    return id;
}

void PhysicsWorld::removePostStepHook(int id) {
    impl_->postStep.erase(id);
}

// The stages of one fixed step, in the order docs/physics.md lists them.
void PhysicsWorld::fixedStep(double dtD) {
    PhysicsWorldImpl& w = *impl_;
    const float dt = float(dtD);
    w.rebuild();  // 1. new and changed components
    for (BodyRec* b : w.bodyOrder) {
        w.followBodyWrites(*b);  // 2. game code's writes to bodies
        w.applyPushes(*b);       // 3. addForce and friends
    }
    w.followStaticWrites();  // 2. ... and to static colliders
    w.runPreStepHooks(dt);   // 4. the vehicles
    w.carryBodyTriggers();
    w.world->stepSimulation(dt, 1, dt);  // 5.
    ++steps_;
    w.runPostStepHooks(dt);                            // the vehicles again: settle a car at rest
    w.writeBackPoses();                                // 6.
    w.reportTriggerContacts(w.findTriggerOverlaps());  // 7.
}

// Drawing between steps: after the frame's steps each moving body shows its pose blended
// between the last two steps by how far the frame's time lies between them; before the next
// steps it goes back to the true pose, so game code and Bullet only ever see steps.
void PhysicsWorldImpl::showTruePoses() {
    for (BodyRec* b : bodyOrder) {
        if (!b->showingBlend) continue;
        b->showingBlend = false;
        Transform& t = b->rb->transform();
        if (t.version() != b->blendVersion) continue;  // moved by game code: that pose counts
        t.setPosition(b->currPos);
        t.setRotation(b->currRot);
        b->poseVersion = t.version();
    }
}

void PhysicsWorldImpl::showBlendedPoses(float alpha) {
    for (BodyRec* b : bodyOrder) {
        if (!b->hasPrev || !b->body || b->rb->kinematic_ || !b->body->isActive()) continue;
        Transform& t = b->rb->transform();
        if (t.version() != b->poseVersion) continue;  // written by game code since the step
        t.setPosition(glm::mix(b->prevPos, b->currPos, alpha));
        t.setRotation(glm::slerp(b->prevRot, b->currRot, alpha));
        b->blendVersion = t.version();
        b->showingBlend = true;
    }
}

void PhysicsWorld::prepare() {
    impl_->prepareShapes();
}

void PhysicsWorld::beforeFixedSteps() {
    impl_->showTruePoses();
}

void PhysicsWorld::afterFixedSteps() {
    if (!impl_->interpolate) return;
    impl_->showBlendedPoses(float(std::clamp(engine_.fixedStepFraction(), 0.0, 1.0)));
}

void PhysicsWorld::setInterpolation(bool on) {
    impl_->interpolate = on;
    if (!on) impl_->showTruePoses();
}

bool PhysicsWorld::interpolation() const {
    return impl_->interpolate;
}

void PhysicsWorld::endFrame() {}

std::string PhysicsWorld::dumpState() const {
    // {"physics": {"steps", "triggerContacts", "bodies": [{"path", "position", "velocity",
    // "kinematic"}]}} for scripted runs to check where things went.
    std::string bodies;
    for (BodyRec* b : impl_->bodyOrder) {
        const glm::vec3 p = b->rb->transform().position();
        const glm::vec3 v = b->rb->velocity();
        Json path = b->rb->gameObject().path();
        bodies += fmt::format(
            R"({}{{"path":{},"position":[{:.4f},{:.4f},{:.4f}],"velocity":[{:.4f},{:.4f},{:.4f}],"kinematic":{}}})",
            bodies.empty() ? "" : ",", path.dump(), p.x, p.y, p.z, v.x, v.y, v.z,
            b->rb->isKinematic() ? "true" : "false");
    }
    return fmt::format(R"({{"physics":{{"steps":{},"triggerContacts":{},"bodies":[{}]}}}})", steps_,
                       impl_->contacts.size(), bodies);
}

std::optional<RaycastHit> PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& dir,
                                                float maxDist, const Rigidbody* ignore) const {
    const float len = glm::length(dir);
    if (len <= 0 || maxDist <= 0) return std::nullopt;
    const btVector3 a = toBt(from), b = toBt(from + dir / len * maxDist);
    const btCollisionObject* skip = nullptr;
    if (BodyRec* r = impl_->find(ignore)) skip = r->body.get();
    SolidRayCallback cb(a, b, skip);
    impl_->world->rayTest(a, b, cb);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = toGlm(cb.m_hitNormalWorld);
    hit.distance = cb.m_closestHitFraction * maxDist;
    if (void* up = cb.m_collisionObject->getUserPointer()) {
        if (btRigidBody::upcast(cb.m_collisionObject)) {
            auto* body = static_cast<BodyRec*>(up);
            const int i = cb.childIndex;
            if (i >= 0 && i < int(body->children.size()))
                hit.collider = body->children[std::size_t(i)];
            else if (!body->children.empty())
                hit.collider = body->children.front();
        } else {
            hit.collider = static_cast<ColliderRec*>(up)->collider;
        }
    }
    return hit;
}

PhysicsWorld& installPhysics(Engine& engine) {
    if (PhysicsWorld* w = engine.system<PhysicsWorld>()) return *w;
    return *engine.addSystem(std::make_unique<PhysicsWorld>(engine));
}

}  // namespace qv
