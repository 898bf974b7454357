#include <cmath>

#include "platform/physics/fixture.h"
#include "platform/physics/terrain.h"

namespace qv::test {
namespace {

using Bodies = PhysicsFixture;

TEST_F(Bodies, KinematicBodyHoldsItsPoseAndFallsFromRestOnceReleased) {
    GameObject* b = ball("Ball", {0, 5, 0}, 0.5f);
    auto* rb = b->getComponent<Rigidbody>();
    rb->setKinematic(true);
    rb->setVelocity({3, 0, 0});  // ignored while held
    b->transform().setRotation(quatFromEuler({0, 30, 0}));
    const glm::vec3 p0 = b->transform().position();
    const glm::quat q0 = b->transform().rotation();
    steps(100);  // 2 s
    EXPECT_EQ(b->transform().position(), p0);
    EXPECT_EQ(b->transform().rotation(), q0);
    EXPECT_EQ(rb->velocity(), glm::vec3(0));

    rb->setKinematic(false);
    steps(1);
    // From rest: one step of gravity, no sideways motion left over from the held velocity.
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-3f);
    EXPECT_FLOAT_EQ(rb->velocity().x, 0.0f);
    steps(49);
    EXPECT_LT(b->transform().position().y, p0.y - 4.0f);
}

TEST_F(Bodies, KinematicBodyIsNotPushedByADynamicOneAndCanBeHeldAgain) {
    GameObject* held = box("Held", {0, 0, 0}, {2, 1, 2});
    auto* rb = held->addComponent<Rigidbody>();
    rb->mass = 1;
    rb->setKinematic(true);
    GameObject* heavy = ball("Heavy", {0, 3, 0}, 0.5f, 1000.0f);
    steps(100);
    EXPECT_EQ(held->transform().position(), glm::vec3(0));
    // The heavy ball rests on the held box.
    EXPECT_NEAR(heavy->transform().position().y, 1.0f, 0.05f);

    rb->setKinematic(false);
    steps(5);
    EXPECT_LT(held->transform().position().y, -0.01f);
    rb->setKinematic(true);
    const glm::vec3 at = held->transform().position();
    steps(20);
    EXPECT_EQ(held->transform().position(), at);
}

TEST_F(Bodies, TransformWrittenByCodeMovesAKinematicBody) {
    floor();
    GameObject* paddle = box("Paddle", {0, 0.5f, 0}, {1, 1, 1});
    paddle->addComponent<Rigidbody>()->setKinematic(true);
    GameObject* probe = ball("Probe", {3, 0.5f, 0}, 0.5f);
    steps(10);
    const float before = probe->transform().position().x;
    // Sweep the paddle into the probe; the probe is shoved along +x.
    for (int i = 0; i < 40; ++i) {
        paddle->transform().translate({0.1f, 0, 0});
        steps(1);
    }
    EXPECT_NEAR(paddle->transform().position().x, 4.0f, 1e-4f);
    EXPECT_GT(probe->transform().position().x, before + 0.5f);
}

TEST_F(Bodies, AccelerationPushIsMassIndependentAndAddsUpBeforeAStep) {
    struct Case {
        float mass;
        int adds;
        float expected;
    };
    for (const Case c :
         {Case{1, 1, 0.6f}, Case{1000, 1, 0.6f}, Case{1, 2, 1.2f}, Case{1000, 2, 1.2f}}) {
        SCOPED_TRACE(::testing::Message() << "mass " << c.mass << " adds " << c.adds);
        Engine e;
        installPhysics(e);
        GameObject* o = e.createObject("Car");
        o->addComponent<BoxCollider>();
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = c.mass;
        rb->useGravity = false;
        // Let the body enter the world, then push.
        while (e.fixedStepCount() < 1) e.frame();
        const glm::vec3 v0 = rb->velocity();
        for (int i = 0; i < c.adds; ++i) rb->addForce({0, 0, 30}, ForceMode::Acceleration);
        const long s = e.fixedStepCount();
        while (e.fixedStepCount() == s) e.frame();
        ASSERT_EQ(e.fixedStepCount(), s + 1);
        EXPECT_NEAR(rb->velocity().z - v0.z, c.expected, 1e-4f);
        // Applied once: the next step adds nothing more.
        e.frame();
        e.frame();
        EXPECT_NEAR(rb->velocity().z - v0.z, c.expected, 1e-4f);
    }
}

// Pushes every frame from update(), as a boost receiver does.
class Pusher : public Component {
public:
    void update() override {
        gameObject().getComponent<Rigidbody>()->addForce({0, 0, 30}, ForceMode::Acceleration);
    }
};

TEST_F(Bodies, PushesFromTwoFramesBetweenStepsBothApply) {
    // 1/60 s frames and 0.02 s steps: some frames run no step, so the next step applies two
    // frames' pushes.
    GameObject* o = ball("Car", {0, 0, 0}, 0.5f, 50.0f);
    o->getComponent<Rigidbody>()->useGravity = false;
    engine.frame();  // joins the world and starts the pusher next frame
    o->addComponent<Pusher>();
    std::vector<float> dv;
    float last = 0;
    int stepsWithTwo = 0;
    for (int f = 0; f < 30; ++f) {
        const long s = engine.fixedStepCount();
        engine.frame();
        const float v = o->getComponent<Rigidbody>()->velocity().z;
        if (f >= 2 && engine.fixedStepCount() == s + 1) {  // the pusher runs from frame 1
            const float d = v - last;
            if (std::abs(d - 1.2f) < 1e-3f)
                ++stepsWithTwo;
            else
                EXPECT_NEAR(d, 0.6f, 1e-3f);
        }
        last = v;
    }
    EXPECT_GT(stepsWithTwo, 0);
}

TEST_F(Bodies, StepsFollowTheTimeScale) {
    struct Case {
        double scale;
        long steps;
    };
    for (const Case c : {Case{1.0, 50}, Case{0.4, 20}, Case{0.0, 0}}) {
        SCOPED_TRACE(c.scale);
        Engine e;
        PhysicsWorld& w = installPhysics(e);
        GameObject* o = e.createObject("Ball");
        o->addComponent<SphereCollider>();
        o->addComponent<Rigidbody>();
        o->transform().setPosition({0, 10, 0});
        e.setTimeScale(c.scale);
        e.runSeconds(1.0);
        EXPECT_EQ(w.stepCount(), c.steps);
        if (c.steps == 0)
            EXPECT_EQ(o->transform().position().y, 10.0f);
        else
            EXPECT_LT(o->transform().position().y, 10.0f);
    }
}

TEST_F(Bodies, DynamicBodiesComeToRestOnStaticShapes) {
    // Floor box, a static triangle mesh quad at y = 2, and a sloped terrain.
    floor();
    GameObject* quad = engine.createObject("Quad");
    quad->transform().setPosition({20, 2, 0});
    quad->addComponent<MeshCollider>()->setMesh({{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}},
                                                {0, 1, 2, 0, 2, 3});
    GameObject* land = engine.createObject("Land");
    land->transform().setPosition({-50, 1, -50});
    auto* terrain = land->addComponent<Terrain>();
    terrain->resolution = 3;
    terrain->size = {20, 1, 20};
    terrain->heights = {0, 0, 0, 2, 2, 2, 4, 4, 4};  // rises along z
    land->addComponent<TerrainCollider>();

    GameObject* onFloor = ball("OnFloor", {0, 3, 0}, 0.5f);
    GameObject* onQuad = ball("OnQuad", {20, 4, 0}, 0.5f);
    // Over the middle of the terrain: height 1 + 2 = 3 at z = 10.
    GameObject* onLand = box("OnLand", {-45, 6, -40}, {1, 1, 1});
    auto* landRb = onLand->addComponent<Rigidbody>();
    landRb->mass = 5;
    EXPECT_FLOAT_EQ(terrain->sampleHeight(5, 10), 2.0f);
    steps(75);
    EXPECT_NEAR(onFloor->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(onQuad->transform().position().y, 2.5f, 0.05f);
    // On the slope the box slides down; it stays on the surface though.
    const glm::vec3 p = onLand->transform().position();
    const float ground = 1.0f + terrain->sampleHeight(p.x + 50, p.z + 50);
    EXPECT_GT(p.y, ground - 0.1f);
    EXPECT_LT(p.y, ground + 1.2f);
}

TEST_F(Bodies, RestingBodiesFollowAStaticFloorMovedOrRemovedByCode) {
    GameObject* lift = box("Lift", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* crate = box("Crate", {0, 2, 0}, {1, 1, 1});
    crate->addComponent<Rigidbody>()->mass = 10;
    steps(250);  // long enough for Bullet to put the crate to sleep
    ASSERT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
    for (int i = 0; i < 50; ++i) {  // raise the floor 1 m, a step at a time
        lift->transform().translate({0, 0.02f, 0});
        steps(1);
    }
    steps(10);
    EXPECT_NEAR(crate->transform().position().y, 1.5f, 0.1f);
    lift->transform().setLocalScale({1, 3, 1});  // grows 1 m upwards and downwards
    steps(20);
    EXPECT_NEAR(crate->transform().position().y, 2.5f, 0.1f);
    lift->setActive(false);
    steps(40);  // 0.8 s of free fall: more than 3 m
    EXPECT_LT(crate->transform().position().y, -0.5f);
}

TEST_F(Bodies, ChildCollidersJoinTheirParentsBody) {
    floor();
    GameObject* root = engine.createObject("Root");
    root->transform().setPosition({0, 3, 0});
    root->addComponent<Rigidbody>()->mass = 2;
    GameObject* leftFoot = engine.createObject("L", root);
    leftFoot->transform().setLocalPosition({-1, -1, 0});
    leftFoot->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    GameObject* rightFoot = engine.createObject("R", root);
    rightFoot->transform().setLocalPosition({1, -1, 0});
    rightFoot->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    steps(100);
    EXPECT_EQ(leftFoot->getComponent<Collider>()->attachedRigidbody(),
              root->getComponent<Rigidbody>());
    // It stands on both feet: root 1 m above feet bottoms at 0.25 below the feet centres.
    EXPECT_NEAR(root->transform().position().y, 1.25f, 0.05f);
    EXPECT_NEAR(root->transform().up().y, 1.0f, 1e-3f);
}

TEST_F(Bodies, BoundsFollowTheSimulatedShape) {
    GameObject* root = engine.createObject("Root");
    root->transform().setPosition({10, 0, 0});
    root->addComponent<Rigidbody>()->setKinematic(true);
    GameObject* part = engine.createObject("Part", root);
    part->transform().setLocalPosition({0, 2, 0});
    part->transform().setLocalScale({2, 2, 2});
    auto* c = part->addComponent<BoxCollider>();
    c->size = {1, 1, 1};
    GameObject* zone = box("Zone", {0, 5, 0}, {4, 2, 6}, true);
    steps(1);
    // Bullet pads bounds by its collision margin; a few centimetres at most.
    const float pad = 0.1f;
    EXPECT_NEAR(c->boundsMin().x, 9.0f, pad);
    EXPECT_NEAR(c->boundsMax().y, 3.0f, pad);
    EXPECT_NEAR(zone->getComponent<Collider>()->boundsMin().z, -3.0f, pad);
    EXPECT_NEAR(zone->getComponent<Collider>()->boundsMax().y, 6.0f, pad);
}

TEST_F(Bodies, RaycastSeesSolidsNotTriggers) {
    floor();
    box("Zone", {0, 2, 0}, {4, 1, 4}, true);
    GameObject* crate = box("Crate", {5, 0.5f, 0}, {1, 1, 1});
    steps(1);
    auto down = world->raycast({0, 10, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->point.y, 0.0f, 1e-4f);
    EXPECT_EQ(down->collider->gameObject().name(), "Floor");
    auto side = world->raycast({0, 0.5f, 0}, {1, 0, 0}, 100);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->collider->gameObject().name(), crate->name());
    EXPECT_NEAR(side->distance, 4.5f, 1e-3f);
    EXPECT_FALSE(world->raycast({0, 10, 0}, {0, 1, 0}, 100));

    // On a body of two parts, the part that was hit.
    GameObject* cart = engine.createObject("Cart");
    cart->transform().setPosition({-10, 3, 0});
    cart->addComponent<Rigidbody>()->setKinematic(true);
    for (float x : {-1.0f, 1.0f}) {
        GameObject* part = engine.createObject(x < 0 ? "Left" : "Right", cart);
        part->transform().setLocalPosition({x, 0, 0});
        part->addComponent<BoxCollider>();
    }
    steps(1);
    auto right = world->raycast({-9, 10, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->collider->gameObject().name(), "Right");
    auto left = world->raycast({-11, 10, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->collider->gameObject().name(), "Left");
    // Ignoring the cart, the ray goes on to the floor.
    auto through = world->raycast({-11, 10, 0}, {0, -1, 0}, 100, cart->getComponent<Rigidbody>());
    ASSERT_TRUE(through);
    EXPECT_EQ(through->collider->gameObject().name(), "Floor");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// A road is a mesh of quads that share no vertices. A body sliding over it must pass the seams
// between its triangles as if they were one face: caught on a seam's edge, a car scraping the
// road after a landing was stopped dead.
TEST_F(Bodies, ABodySlidesOverTheSeamsOfAMeshAsOverOneFace) {
    std::vector<glm::vec3> v;
    std::vector<std::uint32_t> idx;
    for (int q = 0; q < 150; ++q) {
        const float z0 = -20.0f + 2.0f * float(q), z1 = z0 + 2.0f;
        const auto base = std::uint32_t(v.size());
        v.insert(v.end(), {{-6, 0, z0}, {6, 0, z0}, {6, 0, z1}, {-6, 0, z1}});
        idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    GameObject* road = engine.createObject("Road");
    auto* mesh = road->addComponent<MeshCollider>();
    mesh->setMesh(v, idx);
    mesh->friction = 0;
    struct Case {
        const char* what;
        glm::vec3 angles;  // pitch, heading, roll in degrees
        float down;        // m/s onto the road
    };
    const Case cases[] = {
        {"square to the seams", {0, 0, 0}, -2},
        {"nose down and leaning, square to the seams, landing hard", {3, 0, 4}, -8},
        {"across the seams at a slant, landing hard", {0, 20, 0}, -8},
        {"nose down and leaning, at a slant", {3, 45, 4}, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject* slab = box("Slab", {0, 0.45f, 0}, {1.8f, 0.8f, 4.2f});
        slab->transform().setEulerAngles(k.angles);
        auto* rb = slab->addComponent<Rigidbody>();
        rb->mass = 1200;
        slab->getComponent<BoxCollider>()->friction = 0;
        steps(1);
        rb->setVelocity({0, k.down, 20});
        float slowest = 20, highest = 0;
        for (int i = 0; i < 50; ++i) {  // 1 s: 20 m over ten seams
            steps(1);
            slowest = std::min(slowest, rb->velocity().z);
            highest = std::max(highest, slab->transform().position().y);
        }
        EXPECT_GT(slowest, 19.0f) << "caught on a seam";
        EXPECT_LT(highest, 1.0f) << "thrown up by a seam";
        EXPECT_LT(std::abs(std::remainder(slab->transform().eulerAngles().y - k.angles.y, 360.0f)),
                  2.0f)
            << "turned by a seam";
        engine.destroyImmediate(slab);
    }
}

}  // namespace
}  // namespace qv::test
