// Opponents on the real courses: they leave the grid round the player's car and each other
// instead of ramming, a car's body never passes through another, and their pace follows the
// gap to the player by a few percent at most.
#include "level/course/opponent_pace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game_data/level_loader.h"
#include "level/course/course_builder.h"
#include "level/course/course_progress.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"
#include "register_all.h"

namespace qv {
namespace {

class RaceStart : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        Assets::setRoot(QV_SOURCE_ASSETS);
        registerAllTypes();
        installPhysics(engine);
        LevelLoader::scene = GetParam();
        engine.store().setInt("car", 1);
        ASSERT_TRUE(engine.scenes().loadNow("scene" + std::to_string(GetParam())));
        course = engine.findObjectOfType<CourseBuilder>();
        player = engine.find("car1", true);
        ASSERT_NE(course, nullptr);
        ASSERT_NE(player, nullptr);
        for (int i = 1; i <= 4; ++i) {
            GameObject* o = engine.find("ai" + std::to_string(i), true);
            ASSERT_NE(o, nullptr);
            opponents.push_back(o);
        }
    }
    Engine engine;
    CourseBuilder* course = nullptr;
    GameObject* player = nullptr;
    std::vector<GameObject*> opponents;
};

// Nobody at the wheel of the player's car: the four opponents start behind it and have to find
// their way past it and past each other.
TEST_P(RaceStart, OpponentsGoRoundTheStandingPlayerAndEachOtherWithoutRamming) {
    // Through the countdown, and a second for the standing car to settle on its springs (the
    // opponents are still two car lengths behind it then).
    engine.runSeconds(5.4);
    const glm::vec3 parked = player->transform().position();
    const glm::vec3 facing = player->transform().forward();
    std::vector<GameObject*> cars = opponents;
    cars.push_back(player);
    float closest = 1e9f, playerMoved = 0;
    for (int frame = 0; frame < 60 * 14; ++frame) {
        engine.frame();
        for (std::size_t a = 0; a < cars.size(); ++a)
            for (std::size_t b = a + 1; b < cars.size(); ++b)
                closest = std::min(closest, glm::length(cars[a]->transform().position() -
                                                        cars[b]->transform().position()));
        const glm::vec3 d = player->transform().position() - parked;
        playerMoved = std::max(playerMoved, glm::length(glm::vec2(d.x, d.z)));
    }
    // Side by side in the two lanes either side of the centre line the gap is a good metre.
    EXPECT_GT(closest, 2.3f) << "two cars met";
    EXPECT_LT(playerMoved, 0.05f) << "the standing car was pushed";
    EXPECT_GT(glm::dot(player->transform().forward(), facing), 0.9998f) << "and turned";
    for (GameObject* o : opponents)
        EXPECT_GT(o->getComponent<CourseProgress>()->distance(), 150.0f) << o->name() << " held up";
}

// An opponent's pace follows the gap to the player along the road, by a few percent at most:
// its own pace within 40 m, the full 5% over 240 m.
TEST_P(RaceStart, OpponentsPaceFollowsTheGapToThePlayerByAFewPercent) {
    engine.runSeconds(4.4);
    GameObject* rival = opponents[0];
    const auto* pace = rival->getComponent<OpponentPace>();
    ASSERT_NE(pace, nullptr);
    auto putAt = [&](GameObject* o, float s, float lateral) {
        const PathSample at = course->path().at(s);
        o->getComponent<CarController>()->resetTo(
            at.centre + at.across * lateral + glm::vec3(0, 0.9f, 0),
            glm::angleAxis(std::atan2(at.forward.x, at.forward.z), glm::vec3(0, 1, 0)));
    };
    struct Case {
        float gap;  // metres the opponent is ahead of the player
        float share;
    };
    const Case cases[] = {{0, 1.0f},        {30, 1.0f},    {140, 0.975f}, {400, 0.95f},
                          {-140, 1.025f}, {-400, 1.05f}};
    for (const Case& k : cases) {
        SCOPED_TRACE("opponent " + std::to_string(int(k.gap)) + " m ahead");
        putAt(player, 700, 0);
        putAt(rival, 700 + k.gap, -3);
        engine.runSeconds(0.1);
        const float gap = rival->getComponent<CourseProgress>()->distance() -
                          player->getComponent<CourseProgress>()->distance();
        ASSERT_NEAR(gap, k.gap, 6.0f);
        EXPECT_NEAR(pace->paceShare(), k.share, 0.015f);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCourse, RaceStart, ::testing::Range(1, 9));

}  // namespace
}  // namespace qv
