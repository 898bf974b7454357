// Bodies asleep on static shapes: the world leaves their narrow phase out once it has settled,
// and a run with that is the same, bit for bit, as a run passing every pair to Bullet: crates
// fall asleep on a mesh, one in a trigger zone, a ball knocks one of them awake, the zone is
// moved off its sleeper and the ground under the rest, and the zone's reports and every pose
// agree step by step.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/physics/bullet_world_internal.h"
#include "platform/physics/fixture.h"
#include "platform/physics/resting_pair_dispatcher.h"

namespace qv::test {
namespace {

struct Outcome {
    std::vector<std::string> poses;    // one line per step: every body's pose, as raw bytes
    std::vector<std::string> reports;  // the zone's trigger reports
    std::uint64_t leftOut = 0;
    glm::vec3 knockedFrom{0}, knockedTo{0};
};

// A fresh engine and world for each run.
struct Scene : PhysicsFixture {
    void TestBody() override {}
    Outcome play(bool leaveOut) {
        world->impl().dispatcher->setLeaveOutResting(leaveOut);
        // A ground of a few large triangles, as a road mesh is, with the seams under the crates.
        GameObject* ground = engine.createObject("Ground");
        ground->addComponent<MeshCollider>()->setMesh(
            {{-40, 0, -40}, {40, 0, -40}, {40, 0, 40}, {-40, 0, 40}, {0, 0, 0}},
            {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0});
        std::vector<GameObject*> crates;
        for (int i = 0; i < 6; ++i) {
            GameObject* c = box("crate" + std::to_string(i), {-5.0f + 2.0f * i, 0.62f, 0.3f * i},
                                {1.2f, 1.2f, 1.2f});
            c->transform().setRotation(glm::angleAxis(0.3f * i, glm::vec3(0, 1, 0)));
            c->addComponent<Rigidbody>()->mass = 25;
            crates.push_back(c);
        }
        Outcome run;
        GameObject* zone = box("Zone", {3, 1, 0.9f}, {2, 2, 2}, true);
        zone->addComponent<TriggerLog>()->out = &run.reports;

        auto record = [&] {
            std::string line;
            for (GameObject* c : crates) {
                const glm::vec3 p = c->transform().position();
                const glm::quat q = c->transform().rotation();
                line.append(reinterpret_cast<const char*>(&p), sizeof p);
                line.append(reinterpret_cast<const char*>(&q), sizeof q);
            }
            run.poses.push_back(line);
        };
        for (int s = 0; s < 300; ++s) steps(1), record();  // everything falls asleep
        // A ball rolled into the first crate wakes it (and perhaps its neighbour).
        GameObject* b = ball("Ball", {-9, 0.5f, 0}, 0.5f, 40.0f);
        b->getComponent<Rigidbody>()->setVelocity({8, 0, 0});
        run.knockedFrom = crates[0]->transform().position();
        for (int s = 0; s < 300; ++s) steps(1), record();
        run.knockedTo = crates[0]->transform().position();
        // The zone is moved off its sleeping crate by code (which wakes nobody): it must say so.
        zone->transform().setPosition({3, 1, 6});
        for (int s = 0; s < 100; ++s) steps(1), record();
        // The ground sinks a little under the sleepers: they wake and settle on it again.
        ground->transform().setPosition({0, -0.2f, 0});
        for (int s = 0; s < 300; ++s) steps(1), record();
        run.leftOut = world->impl().dispatcher->passesLeftOut();
        return run;
    }
};

Outcome play(bool leaveOut) {
    Scene scene;
    return scene.play(leaveOut);
}

TEST(RestingPairs, LeavingOutSettledPairsChangesNothing) {
    const Outcome plain = play(false);
    const Outcome quick = play(true);
    EXPECT_EQ(plain.leftOut, 0u);
    EXPECT_GT(quick.leftOut, 1000u) << "the sleeping crates' passes were not left out";
    EXPECT_GT(glm::length(plain.knockedTo - plain.knockedFrom), 0.5f)
        << "the ball never reached the crate: the run does not wake a sleeper";
    ASSERT_EQ(plain.poses.size(), quick.poses.size());
    for (std::size_t s = 0; s < plain.poses.size(); ++s)
        ASSERT_EQ(plain.poses[s], quick.poses[s]) << "poses part at step " << s + 1;
    EXPECT_EQ(plain.reports, quick.reports);
    EXPECT_FALSE(plain.reports.empty()) << "no crate rested in the zone";
    EXPECT_NE(std::find(plain.reports.begin(), plain.reports.end(), "Zone exit crate4"),
              plain.reports.end())
        << "the zone never left its crate";
}

}  // namespace
}  // namespace qv::test
