// The ghost of the best run: it follows the recorded poses by the physics steps of the run now
// being driven, is see-through, and has nothing a car could touch.
#include "level/replay/race_ghost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game_data/course_info.h"
#include "level/replay/race_recorder.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "register_all.h"

namespace qv {
namespace {

// Writes a short ghost track to disk for each test and offers a recorder whose steps the test
// drives by hand. The track carries data hash 77, which load must be given again to accept it.
class RaceGhostTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        Assets::setRoot(QV_SOURCE_ASSETS);
        // One file per test: ctest runs the tests of this file side by side.
        file = (std::filesystem::path(QV_BUILD_DIR) /
                (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 ".ghost.json"))
                   .string();
        GhostTrack g;
        g.car = 2;
        g.dataHash = 77;
        // Pose 19 is the last, at z = 38 and turned by 57 degrees; the first test expects the
        // ghost to stop at exactly these values.
        for (int i = 0; i < 20; ++i) {  // ten poses a second along +z, turning slowly
            g.positions.emplace_back(0, 1, i * 2.0f);
            g.rotations.push_back(glm::angleAxis(glm::radians(i * 3.0f), glm::vec3(0, 1, 0)));
        }
        std::ofstream(file) << ghostToJson(g);
    }
    void TearDown() override { std::filesystem::remove(file); }

    // `n` physics steps of the run being driven, as the player's car reports them.
    void steps(int n) {
        // The inputs stay at their defaults, since the ghost goes by how many steps were reported.
        for (int i = 0; i < n; ++i) {
            DrivenStep s;
            recorder->step(s);
        }
    }

    // Must stay declared before recorder: members are initialised in declaration order, and the
    // recorder is installed into this engine.
    Engine engine;
    RaceRecorder* recorder = &RaceRecorder::install(engine);
    std::string file;
};

TEST_F(RaceGhostTest, ItFollowsTheRecordedPosesByTheStepsOfThisRun) {
    recorder->begin(3, 1, nullptr);
    GameObject* o = engine.createObject("Ghost");
    auto* ghost = o->addComponent<RaceGhost>();
    ASSERT_TRUE(ghost->load(file, 77));
    // Poses lie five steps apart, so step 6 is pose 1 at z = 2, and step 8 is two fifths of the
    // way to pose 2: 2 + 0.4 * 2 = 2.8. The last pose is reached at step 96, so at step 500 the
    // ghost still stands at 38.
    const struct {
        int steps;
        float z;  // poses after steps 1, 6, 11, ...: 2 m apart, so 0.4 m a step
    } cases[] = {{1, 0.0f}, {6, 2.0f}, {8, 2.8f}, {51, 20.0f}, {500, 38.0f}};
    int done = 0;
    for (const auto& c : cases) {
        // The table holds totals since the start of the run, so only the difference to the
        // previous case is driven.
        steps(c.steps - done);
        done = c.steps;
        ghost->lateUpdate();
        EXPECT_NEAR(o->transform().position().z, c.z, 1e-3f) << c.steps;
        EXPECT_NEAR(o->transform().position().y, 1.0f, 1e-3f);
    }
    EXPECT_NEAR(glm::degrees(glm::angle(o->transform().rotation())), 57.0f, 0.1f)
        << "held at the last pose once the run goes on past it";
}

TEST_F(RaceGhostTest, ItIsSeeThroughAndNothingCanTouchIt) {
    recorder->begin(3, 1, nullptr);
    GameObject* o = engine.createObject("Ghost");
    ASSERT_TRUE(o->addComponent<RaceGhost>()->load(file, 77));
    std::vector<GameObject*> parts{o};
    // Walks the whole tree under the ghost. The list grows inside the loop, so it is read by
    // index; push_back may move the storage and would invalidate iterators.
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (Transform* c : parts[i]->transform().children()) parts.push_back(&c->gameObject());
    // Counted so that the opacity check cannot pass merely because no renderer was found.
    int drawn = 0;
    for (GameObject* p : parts) {
        EXPECT_EQ(p->getComponent<Collider>(), nullptr) << p->path();
        EXPECT_EQ(p->getComponent<Rigidbody>(), nullptr) << p->path();
        if (auto* r = p->getComponent<MeshRenderer>()) {
            ++drawn;
            EXPECT_LT(r->color.a, 0.9f) << p->path();
        }
    }
    EXPECT_GE(drawn, 5) << "a body and four wheels";
}

TEST_F(RaceGhostTest, ItFadesAsItComesCloseToThePlayersCar) {
    recorder->begin(3, 1, nullptr);
    GameObject* car = engine.createObject("car");
    GameObject* o = engine.createObject("Ghost");
    auto* ghost = o->addComponent<RaceGhost>();
    ghost->player = car;
    ASSERT_TRUE(ghost->load(file, 77));
    steps(1);  // the ghost at (0, 1, 0)
    auto alpha = [&] { return o->getComponentInChildren<MeshRenderer>()->color.a; };
    float last = 1;
    // No further steps are reported, so the ghost stays at z = 0 while the car is brought up to
    // it. Opacity may stay level from one distance to the next but may not rise, and it must not
    // reach zero even at full overlap.
    for (float z : {30.0f, 10.0f, 6.0f, 3.0f, 0.0f}) {
        car->transform().setPosition({0, 1, z});
        ghost->lateUpdate();
        EXPECT_LE(alpha(), last) << z;
        EXPECT_GT(alpha(), 0.05f) << "still there at " << z << " m";
        last = alpha();
    }
    EXPECT_LT(last, RaceGhost::kOpacity * 0.5f) << "faint where the two cars overlap";
}

TEST_F(RaceGhostTest, ATrackOfOtherCourseDataOrNoTrackShowsNothing) {
    GameObject* o = engine.createObject("Ghost");
    auto* ghost = o->addComponent<RaceGhost>();
    // The file itself is readable here; the hash differing by one is reason enough to refuse it.
    EXPECT_FALSE(ghost->load(file, 78));
    EXPECT_FALSE(ghost->load(file + ".missing", 77));
    EXPECT_TRUE(o->transform().children().empty()) << "no car was built";
}

}  // namespace
}  // namespace qv
