// Static triangle meshes built during the load: the first step takes the shapes made then, and a
// world prepared so runs bit for bit as one that builds everything in its first step. A mesh that
// changed after it was prepared, and one a body carries, are built afresh.
#include <cstring>
#include <string>
#include <vector>

#include "platform/physics/bullet_world_internal.h"
#include "platform/physics/fixture.h"

namespace qv::test {
namespace {

// A bumpy ground of 2 m triangles, so a box landing on it meets seams and slopes.
void bumpyGround(MeshCollider& mesh, float lift) {
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> idx;
    const int n = 16;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            v.push_back({2.0f * (x - n / 2), lift + 0.15f * float((x * 7 + z * 3) % 5),
                         2.0f * (z - n / 2)});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const auto a = std::uint32_t(z * (n + 1) + x), b = a + 1, c = a + n + 1, d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    mesh.setMesh(v, idx);
}

struct Scene : PhysicsFixture {
    void TestBody() override {}

    MeshCollider* ground = nullptr;
    MeshCollider* carried = nullptr;  // a triangle mesh under a body: a hull, never prepared
    std::vector<GameObject*> movers;

    void build() {
        GameObject* g = engine.createObject("Ground");
        ground = g->addComponent<MeshCollider>();
        bumpyGround(*ground, 0.0f);
        GameObject* raft = engine.createObject("Raft");
        raft->transform().setPosition({6, 3, 0});
        raft->addComponent<Rigidbody>()->mass = 5;
        carried = raft->addComponent<MeshCollider>();
        carried->setMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0.3f, 1}}, {0, 2, 1, 0, 3, 2});
        movers.push_back(raft);
        for (int i = 0; i < 4; ++i) {
            GameObject* c =
                box("crate" + std::to_string(i), {-6.0f + 3.0f * i, 2.0f + i, 0.7f * i}, {1, 1, 1});
            c->transform().setRotation(glm::angleAxis(0.4f * i, glm::vec3(1, 0, 0)));
            c->addComponent<Rigidbody>()->mass = 20;
            movers.push_back(c);
        }
    }

    // Every mover's pose after each step, as raw bytes.
    std::vector<std::string> run(int n) {
        std::vector<std::string> out;
        for (int s = 0; s < n; ++s) {
            steps(1);
            std::string line;
            for (GameObject* m : movers) {
                const glm::vec3 p = m->transform().position();
                const glm::quat q = m->transform().rotation();
                line.append(reinterpret_cast<const char*>(&p), sizeof p);
                line.append(reinterpret_cast<const char*>(&q), sizeof q);
            }
            out.push_back(line);
        }
        return out;
    }
};

const ShapeHolder* shapeOf(const Collider& c) {
    const ColliderRec* r = PhysicsWorldImpl::find(&c);
    return r && r->shape ? r->shape.get() : nullptr;
}

TEST(PreparedShapes, TheFirstStepTakesThemAndRunsAsAnUnpreparedWorld) {
    Scene plain;
    plain.build();
    const auto expected = plain.run(200);

    Scene prepared;
    prepared.build();
    prepared.world->prepare();
    const ColliderRec* rec = PhysicsWorldImpl::find(prepared.ground);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->prepared, nullptr);
    const ShapeHolder* made = rec->prepared.get();
    EXPECT_EQ(PhysicsWorldImpl::find(prepared.carried)->prepared, nullptr);
    const auto got = prepared.run(200);
    EXPECT_EQ(shapeOf(*prepared.ground), made);
    EXPECT_EQ(rec->prepared, nullptr);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t s = 0; s < got.size(); ++s) ASSERT_EQ(got[s], expected[s]) << "step " << s;
}

TEST(PreparedShapes, AMeshChangedAfterItWasPreparedIsBuiltAgain) {
    Scene prepared;
    prepared.build();
    prepared.world->prepare();
    const ShapeHolder* made = PhysicsWorldImpl::find(prepared.ground)->prepared.get();
    ASSERT_NE(made, nullptr);
    bumpyGround(*prepared.ground, 1.0f);  // the ground rises a metre before the first step

    Scene plain;
    plain.build();
    bumpyGround(*plain.ground, 1.0f);

    const auto got = prepared.run(150), expected = plain.run(150);
    EXPECT_NE(shapeOf(*prepared.ground), made);
    for (std::size_t s = 0; s < got.size(); ++s) ASSERT_EQ(got[s], expected[s]) << "step " << s;
    // The crates rest on the raised ground, not the one prepared.
    EXPECT_GT(prepared.movers[1]->transform().position().y, 1.4f);
}

}  // namespace
}  // namespace qv::test
