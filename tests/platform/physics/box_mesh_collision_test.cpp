// Boxes against a triangle mesh and a terrain: a world whose dispatcher skips the triangles a box
// axis keeps apart steps bit for bit as one with Bullet's own algorithm: boxes thrown tumbling
// over a bumpy mesh with walls, sliding along them, and over a bumpy terrain, as a box alone and
// as a box inside a compound (a car's body).
#include "platform/physics/box_mesh_collision.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/bullet_world_internal.h"

namespace qv {
namespace {

// One Bullet world and everything it points at. Shapes, mesh and heights are handed over as raw
// pointers, so the vectors here own them and are declared after the world.
struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    // The configuration sizes its algorithm pool when it is constructed, so the room is asked for
    // here, before a custom algorithm is installed. Both kinds of world get the same pool.
    static btDefaultCollisionConstructionInfo room() {
        btDefaultCollisionConstructionInfo r;
        r.m_customCollisionAlgorithmMaxElementSize = BoxMeshCollision::poolSize();
        return r;
    }

    // Apart from the dispatcher's algorithm, nothing depends on the flag: the scene comes from
    // fixed formulas, so two worlds start identical.
    explicit World(bool skipping) : config(room()) {
        if (skipping) BoxMeshCollision::install(dispatcher);
        // A bumpy floor of 2 m cells with a wall down each side, and a bumpy terrain beyond it.
        const int n = 20;
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                vertices.emplace_back(2.0f * x - 20.0f, 0.3f * std::sin(x * 0.9f + z * 0.4f),
                                      2.0f * z - 20.0f);
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                // Corners of one cell in a grid of n + 1 vertices per row. The first cell has a =
                // 0, b = 1, c = 21, d = 22, giving triangles 0-21-1 and 1-21-22, both facing up.
                const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        for (float side : {-20.0f, 20.0f}) {
            const int base = int(vertices.size());
            vertices.emplace_back(side, -1.0f, -20.0f);
            vertices.emplace_back(side, -1.0f, 20.0f);
            vertices.emplace_back(side, 3.0f, 20.0f);
            vertices.emplace_back(side, 3.0f, -20.0f);
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        // Keeps pointers into both vectors, so neither may grow from here on. The vertex stride is
        // a whole btVector3, which steps over its unused fourth float.
        mesh = std::make_unique<btTriangleIndexVertexArray>(
            int(indices.size() / 3), indices.data(), int(3 * sizeof(int)), int(vertices.size()),
            &vertices[0].m_floats[0], int(sizeof(btVector3)));
        addStatic(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true),
                  btVector3(0, 0, 0));
        const int res = 33;
        for (int j = 0; j < res; ++j)
            for (int i = 0; i < res; ++i) heights.push_back(0.8f * std::sin(i * 0.5f + j * 0.3f));
        // The samples stay within 0.8 of zero, inside the range -1 to 1. Bullet centres the shape
        // on the middle of that range, here 0, so heights are not shifted.
        auto terrain = std::make_unique<btHeightfieldTerrainShape>(res, res, heights.data(), -1.0f,
                                                                   1.0f, 1, false);
        terrain->setLocalScaling(btVector3(1.5f, 1, 1.5f));
        // 32 cells of 1.5 m centred on x = 60 reach from 36 to 84, clear of the mesh, which ends
        // at 20.
        addStatic(std::move(terrain), btVector3(60, 0, 0));

        for (int i = 0; i < 8; ++i) {
            const bool compound = i % 2 == 1;
            const btVector3 half(0.9f, 0.5f + 0.1f * i, 2.1f);
            std::unique_ptr<btCollisionShape> shape = std::make_unique<btBoxShape>(half);
            if (compound) {
                auto c = std::make_unique<btCompoundShape>(true, 1);
                c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.6f, 0)),
                                 shape.get());
                // A compound does not own its children, so the box is kept here while the compound
                // takes its place in shape.
                shapes.push_back(std::move(shape));
                shape = std::move(c);
            }
            btVector3 inertia;
            shape->calculateLocalInertia(800, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(800, nullptr, shape.get(), inertia);
            auto body = std::make_unique<btRigidBody>(info);
            // Bodies 0 to 5 start over the mesh, at x = -14 to 11. Bodies 6 and 7 start over the
            // terrain at x = 52 and 60, one plain box and one compound.
            const btVector3 at = i < 6 ? btVector3(-14.0f + 5.0f * i, 2.5f, -10.0f + 3.0f * i)
                                       : btVector3(52.0f + 8.0f * (i - 6), 3.0f, 0);
            body->setWorldTransform(
                btTransform(btQuaternion(btVector3(0.3f, 1, 0.2f).normalized(), 0.5f * i), at));
            // Thrown across the floor and into the walls, tumbling.
            body->setLinearVelocity(btVector3(i % 3 == 0 ? 14.0f : -9.0f, -2.0f, 4.0f));
            body->setAngularVelocity(btVector3(1.0f * (i % 4), 2.0f, -1.0f));
            world.addRigidBody(body.get());
            shapes.push_back(std::move(shape));
            bodies.push_back(std::move(body));
        }
    }

    void addStatic(std::unique_ptr<btCollisionShape> shape, const btVector3& at) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        // Placed before it is added, because adding computes the bounds the broadphase uses.
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addCollisionObject(o.get());
        shapes.push_back(std::move(shape));
        statics.push_back(std::move(o));
    }

    // Members die in reverse order, bodies and statics before the world, so they are taken out
    // while the world's pointers to them are still good.
    ~World() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& o : statics) world.removeCollisionObject(o.get());
    }

    // Raw bytes of each transform in body order, so comparing two strings tolerates no rounding
    // difference at all.
    std::string poses() const {
        std::string out;
        for (const auto& b : bodies)
            out.append(reinterpret_cast<const char*>(&b->getWorldTransform()), sizeof(btTransform));
        return out;
    }
};

TEST(BoxMeshCollision, SkippingFarTrianglesStepsAsBulletDoes) {
    World plain(false), quick(true);
    // The counter is shared by the whole class, so only its growth during this test counts.
    const long before = BoxMeshCollision::skipped();
    int contacts = 0;
    for (int step = 0; step < 240; ++step) {
        // The time passed equals the fixed step, so each call advances exactly one step, 4.8 s in
        // all.
        plain.world.stepSimulation(1.0f / 50, 1, 1.0f / 50);
        quick.world.stepSimulation(1.0f / 50, 1, 1.0f / 50);
        ASSERT_EQ(plain.poses(), quick.poses()) << "the worlds part at step " << step + 1;
        // Summed over all steps, so a lasting contact counts again each step. The plain world is
        // enough, as the poses have just matched.
        for (int m = 0; m < plain.dispatcher.getNumManifolds(); ++m)
            contacts += plain.dispatcher.getManifoldByIndexInternal(m)->getNumContacts();
    }
    EXPECT_GT(contacts, 1000) << "the boxes hardly touched anything";
    // Without skipped triangles the two worlds would agree trivially and the comparison would
    // prove nothing.
    EXPECT_GT(BoxMeshCollision::skipped() - before, 1000) << "no triangle was skipped";
}

}  // namespace
}  // namespace qv
