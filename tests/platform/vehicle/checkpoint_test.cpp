// Checkpoints: a car driven through real trigger volumes is remembered at the furthest one it
// passed, each car on its own; bodies that are not cars and earlier checkpoints change nothing.
#include "platform/vehicle/checkpoint.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/vehicle/fixture.h"

namespace qv::test {
namespace {

struct Checkpoints : CarFixture {
    // A gate across the road at z, its origin on the road surface.
    Checkpoint* gate(int order, float z, float headingDeg = 0, float pitchDeg = 0) {
        GameObject* o = box(fmt::format("Checkpoint{}", order), {0, 0, z}, {30, 6, 3}, true);
        o->transform().setEulerAngles({pitchDeg, headingDeg, 0});
        o->getComponent<BoxCollider>()->center = {0, 3, 0};
        auto* c = o->addComponent<Checkpoint>();
        c->order = order;
        return c;
    }
};

TEST_F(Checkpoints, ADrivenCarIsRememberedAtTheFurthestGateItPassedAndAParkedOneAtNone) {
    floor();
    GameObject* driven = car("Driven", {-4, 1.0f, 0});
    GameObject* parked = car("Parked", {4, 1.0f, -30});
    gate(1, 15);
    gate(2, 40);
    steps(25);
    EXPECT_FALSE(lastCheckpoint(*driven));
    driven->getComponent<CarController>()->throttle = 1;
    for (int i = 0; i < 400 && driven->transform().position().z < 60; ++i) {
        steps(1);
        const auto last = lastCheckpoint(*driven);
        // The car is 4.2 m long and each gate 3 m deep.
        const float z = driven->transform().position().z;
        if (z < 11) EXPECT_FALSE(last) << "before the first gate";
        if (z > 18) {
            ASSERT_TRUE(last);
        }
        if (last && z < 36) {
            EXPECT_EQ(last->order, 1);
            EXPECT_NEAR(last->position.z, 15.0f, 1e-3f);
            EXPECT_NEAR(last->position.y, 0.9f, 1e-3f);
        }
    }
    ASSERT_GT(driven->transform().position().z, 60.0f);
    const auto last = lastCheckpoint(*driven);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->order, 2);
    EXPECT_NEAR(last->position.z, 40.0f, 1e-3f);
    EXPECT_FALSE(lastCheckpoint(*parked));
}

TEST_F(Checkpoints, EarlierGatesAndBodiesThatAreNotCarsChangeNothing) {
    GameObject* c = car("Car", {0, 50, 0});
    GameObject* crate = ball("Crate", {0, 50, 5}, 0.5f);
    Checkpoint* first = gate(1, 10);
    Checkpoint* third = gate(3, 30);
    steps(1);
    third->onTriggerEnter(*c->getComponent<BoxCollider>());
    first->onTriggerEnter(*c->getComponent<BoxCollider>());
    first->onTriggerEnter(*crate->getComponent<SphereCollider>());
    ASSERT_TRUE(lastCheckpoint(*c));
    EXPECT_EQ(lastCheckpoint(*c)->order, 3);
    EXPECT_FALSE(lastCheckpoint(*crate));
    // A car made later in the same place is a new car with nothing passed.
    engine.destroyImmediate(c);
    GameObject* next = car("Car", {0, 50, 0});
    EXPECT_FALSE(lastCheckpoint(*next));
}

TEST_F(Checkpoints, TheResetPoseIsUprightAndFacesAlongTheGateOnASlope) {
    GameObject* c = car("Car", {0, 50, 0});
    Checkpoint* onSlope = gate(1, 10, 90, -12);
    steps(1);
    onSlope->onTriggerEnter(*c->getComponent<BoxCollider>());
    const auto last = lastCheckpoint(*c);
    ASSERT_TRUE(last);
    const glm::vec3 up = last->rotation * glm::vec3(0, 1, 0);
    const glm::vec3 forward = last->rotation * glm::vec3(0, 0, 1);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace qv::test
