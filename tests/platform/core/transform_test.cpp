// Transforms: Euler angles (pitch x, yaw y, roll z; yaw * pitch * roll), headings, look-at,
// rotation about own axes, and world/local poses under a parent.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "support/recorder.h"

namespace qv::test {
namespace {

void expectNear(const glm::vec3& a, const glm::vec3& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Two rotations are the same when they move the basis vectors to the same places.
void expectSameRotation(const glm::quat& a, const glm::quat& b, const std::string& what) {
    for (glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
        expectNear(a * axis, b * axis, 2e-4f, what);
}

TEST(Transform, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {
        {0, 0, 0},   {0, 90, 0},    {0, 270, 0},    {30, 0, 0},      {330, 0, 0},
        {0, 0, 45},  {10, 20, 30},  {350, 200, 5},  {89.5f, 40, 25}, {270.5f, 10, 80},
        {90, 30, 0}, {270, 120, 0}, {45, 135, 300},
    };
    for (const glm::vec3& e : cases) {
        const std::string what =
            "euler " + std::to_string(e.x) + " " + std::to_string(e.y) + " " + std::to_string(e.z);
        const glm::quat q = quatFromEuler(e);
        const glm::vec3 back = eulerFromQuat(q);
        expectSameRotation(quatFromEuler(back), q, what);
        for (float a : {back.x, back.y, back.z}) {
            EXPECT_GE(a, 0.0f) << what;
            EXPECT_LT(a, 360.0f) << what;
        }
        // Away from straight up/down the angles themselves come back.
        if (std::abs(std::sin(glm::radians(e.x))) < 0.999f) expectNear(back, e, 1e-2f, what);
    }
}

TEST(Transform, EulerCompositionIsYawPitchRoll) {
    // Pitch then yaw: the nose goes down 90 degrees about x, then the whole turns about y.
    const glm::quat q = quatFromEuler({90, 90, 0});
    expectNear(q * glm::vec3(0, 0, 1), glm::vec3(0, -1, 0), 1e-5f, "forward points down");
    expectNear(q * glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), 1e-5f, "up turns to +x");
}

struct HeadingCase {
    float heading;
    glm::vec3 forward, right;
};

TEST(Transform, HeadingsFaceSinCos) {
    const HeadingCase cases[] = {
        {0, {0, 0, 1}, {1, 0, 0}},
        {90, {1, 0, 0}, {0, 0, -1}},
        {180, {0, 0, -1}, {-1, 0, 0}},
        {-90, {-1, 0, 0}, {0, 0, 1}},
    };
    auto engine = makeEngine();
    Transform& t = engine->createObject("T")->transform();
    for (const HeadingCase& k : cases) {
        t.setEulerAngles({0, k.heading, 0});
        const std::string what = "heading " + std::to_string(k.heading);
        expectNear(t.forward(), k.forward, 1e-5f, what);
        expectNear(t.right(), k.right, 1e-5f, what);
        expectNear(t.up(), {0, 1, 0}, 1e-5f, what);
    }
}

TEST(Transform, LookAtPointsForwardWithUpKeptUp) {
    auto engine = makeEngine();
    Transform& t = engine->createObject("T")->transform();
    t.setPosition({1, 2, 3});
    const glm::vec3 targets[] = {{1, 2, 10}, {5, 2, 3}, {-4, 7, -1}, {1, 10, 3}};
    for (const glm::vec3& target : targets) {
        t.lookAt(target);
        expectNear(t.forward(), glm::normalize(target - glm::vec3(1, 2, 3)), 1e-5f, "forward");
        EXPECT_NEAR(glm::dot(t.right(), glm::vec3(0, 1, 0)), 0.0f, 1e-5f) << "no roll";
        EXPECT_GE(t.up().y, -1e-5f);
    }
}

TEST(Transform, RotateTurnsAboutOwnAxes) {
    auto engine = makeEngine();
    Transform& t = engine->createObject("T")->transform();
    t.setEulerAngles({0, 90, 0});  // facing +x
    t.rotate({-90, 0, 0});         // pitch up about its own right axis (-z now)
    expectNear(t.forward(), {0, 1, 0}, 1e-5f, "nose up");
    t.setEulerAngles({0, 0, 0});
    for (int i = 0; i < 4; ++i) t.rotate({0, 90, 0});
    expectNear(t.forward(), {0, 0, 1}, 1e-4f, "four quarter turns");
}

TEST(Transform, WorldAndLocalUnderAParent) {
    auto engine = makeEngine();
    GameObject* p = engine->createObject("P");
    GameObject* c = engine->createObject("C", p);
    p->transform().setPosition({10, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    p->transform().setLocalScale({2, 2, 2});
    c->transform().setLocalPosition({0, 0, 1});  // one unit ahead of the parent, scaled by 2
    expectNear(c->transform().position(), {12, 0, 0}, 1e-5f, "child world position");
    expectNear(c->transform().forward(), {1, 0, 0}, 1e-5f, "inherits the heading");
    expectNear(c->transform().lossyScale(), {2, 2, 2}, 1e-6f, "scale");
    expectNear(p->transform().inverseTransformPoint({12, 0, 0}), {0, 0, 1}, 1e-5f, "inverse");

    c->transform().setParent(nullptr);  // keeps its world pose
    expectNear(c->transform().position(), {12, 0, 0}, 1e-5f, "unparented, world kept");
    c->transform().setParent(&p->transform(), true);
    expectNear(c->transform().localPosition(), {0, 0, 1}, 1e-5f, "reparented, world kept");
    p->transform().setParent(&c->transform());  // would make a cycle: refused
    EXPECT_EQ(p->transform().parent(), nullptr);
    EXPECT_EQ(p->transform().find("C"), &c->transform());
    EXPECT_EQ(c->path(), "P/C");
}

// The world values as a walk up the chain works them out, for comparing with what a transform
// keeps: bit for bit, since they must be the same products in the same order.
glm::mat4 walkedWorld(const Transform& t) {
    glm::mat4 m(1.0f);
    m = glm::translate(m, t.localPosition()) * glm::mat4_cast(t.localRotation());
    m = glm::scale(m, t.localScale());
    return t.parent() ? walkedWorld(*t.parent()) * m : m;
}
glm::quat walkedRotation(const Transform& t) {
    return t.parent() ? walkedRotation(*t.parent()) * t.localRotation() : t.localRotation();
}
glm::vec3 walkedScale(const Transform& t) {
    return t.parent() ? walkedScale(*t.parent()) * t.localScale() : t.localScale();
}

void expectKeptMatchesWalk(const Transform& t, const std::string& what) {
    const glm::mat4 w = walkedWorld(t);
    EXPECT_TRUE(t.localToWorld() == w) << what << ": world matrix";
    EXPECT_TRUE(t.worldToLocal() == glm::inverse(w)) << what << ": inverse";
    EXPECT_TRUE(t.position() ==
                (t.parent() ? glm::vec3(walkedWorld(*t.parent()) * glm::vec4(t.localPosition(), 1))
                            : t.localPosition()))
        << what << ": position";
    EXPECT_TRUE(t.rotation() == walkedRotation(t)) << what << ": rotation";
    EXPECT_TRUE(t.lossyScale() == walkedScale(t)) << what << ": scale";
}

// Each step changes the chain after every transform's world values were read (and so kept);
// the kept values must follow.
TEST(Transform, KeptWorldValuesFollowEveryChangeInTheChain) {
    auto engine = makeEngine();
    Transform& root = engine->createObject("Root")->transform();
    Transform& mid = engine->createObject("Mid", &root.gameObject())->transform();
    Transform& leaf = engine->createObject("Leaf", &mid.gameObject())->transform();
    Transform& other = engine->createObject("Other")->transform();
    mid.setLocalPosition({0, 1, 2});
    mid.setLocalEulerAngles({10, 20, 30});
    leaf.setLocalPosition({3, 0, -1});
    leaf.setLocalScale({1, 2, 1});
    other.setPosition({-5, 0, 7});
    other.setEulerAngles({0, 45, 0});

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"root moves",
         [&] {
             root.setPosition({4, 5, 6});
         }},
        {"root turns",
         [&] {
             root.setRotation(quatFromEuler({0, 90, 0}));
         }},
        {"root scales",
         [&] {
             root.setLocalScale({2, 2, 3});
         }},
        {"mid moves in world",
         [&] {
             mid.setPosition({1, 1, 1});
         }},
        {"mid turns about itself",
         [&] {
             mid.rotate({0, 15, 5});
         }},
        {"leaf moves locally",
         [&] {
             leaf.setLocalPosition({0, 0, 9});
         }},
        {"leaf looks at a point",
         [&] {
             leaf.lookAt({0, 10, 0});
         }},
        {"leaf reparented, world kept", [&] { leaf.setParent(&other, true); }},
        {"new parent moves",
         [&] {
             other.translate({1, 2, 3});
         }},
        {"mid reparented under other, local kept", [&] { mid.setParent(&other, false); }},
        {"other moves with both below",
         [&] {
             other.setLocalEulerAngles({5, 5, 5});
         }},
        {"leaf back to the root", [&] { leaf.setParent(&root); }},
        {"root moves again",
         [&] {
             root.setLocalPosition({-1, -1, -1});
         }},
        {"mid unparented", [&] { mid.setParent(nullptr); }},
    };
    const Transform* all[] = {&root, &mid, &leaf, &other};
    for (const Transform* t : all) expectKeptMatchesWalk(*t, "before any change");
    for (const Step& s : steps) {
        s.change();
        for (const Transform* t : all)
            expectKeptMatchesWalk(*t, std::string(s.what) + ", " + t->gameObject().name());
    }
}

// A child read only after its grandparent moved twice (the first move found the child already
// forgotten) still sees the latest pose.
TEST(Transform, AChildReadLateSeesEveryAncestorMove) {
    auto engine = makeEngine();
    GameObject* a = engine->createObject("A");
    GameObject* b = engine->createObject("B", a);
    GameObject* c = engine->createObject("C", b);
    c->transform().setLocalPosition({0, 0, 1});
    expectKeptMatchesWalk(c->transform(), "first read");
    a->transform().setPosition({10, 0, 0});
    a->transform().setPosition({20, 0, 0});
    b->transform().position();  // the middle one kept again, the leaf not
    a->transform().setPosition({30, 0, 0});
    expectNear(c->transform().position(), {30, 0, 1}, 1e-5f, "after three moves");
    expectKeptMatchesWalk(c->transform(), "after three moves");
    // A child made under a parent that already keeps its values.
    GameObject* d = engine->createObject("D", c);
    d->transform().setLocalPosition({0, 1, 0});
    expectNear(d->transform().position(), {30, 1, 1}, 1e-5f, "new child");
}

TEST(Transform, VersionChangesWithAnAncestor) {
    auto engine = makeEngine();
    GameObject* p = engine->createObject("P");
    GameObject* c = engine->createObject("C", p);
    const unsigned before = c->transform().version();
    p->transform().setPosition({1, 0, 0});
    EXPECT_NE(c->transform().version(), before);
}

}  // namespace
}  // namespace qv::test
