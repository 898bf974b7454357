// A small level that carries every in-level behaviour, driven headless: a car through the
// slow-motion, boost and rear-camera zones and over a hop, and the HUD buttons pressed.
#include "level/behaviour_fixture.h"
#include "level/hud/stunt_counter.h"
#include "level/zones/boost_receiver.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "support/test_assets.h"

namespace qv::test {
namespace {

class ShowcaseTest : public BehaviourTest {
protected:
    void SetUp() override {
        BehaviourTest::SetUp();
        assets.fixture("showcase", "behaviours_showcase.json").activate();
        installPhysics(*engine);
        ASSERT_TRUE(engine->scenes().loadNow("showcase"));
        engine->frame();
        car = engine->find("PlayerCar");
        ASSERT_NE(car, nullptr);
        body = car->getComponent<Rigidbody>();
    }
    GameObject* find(const std::string& name) { return engine->find(name, true); }
    const std::string& text(const std::string& name) {
        return find(name)->getComponent<Text>()->text;
    }
    // Holds the car at `speed` along +z until it passes `z`; returns the lowest time scale seen.
    double driveTo(float z, float speed = 15.0f) {
        double lowest = engine->timeScale();
        for (int f = 0; f < 2000 && car->transform().position().z < z; ++f) {
            const glm::vec3 v = body->velocity();
            body->setVelocity({0, v.y, std::max(v.z, speed)});
            engine->frame();
            lowest = std::min(lowest, engine->timeScale());
        }
        return lowest;
    }

    TestAssets assets{"showcase"};
    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(ShowcaseTest, StartsWithTheHudAtZeroAndTheRearCameraHidden) {
    EXPECT_EQ(text("StuntText"), "0");
    EXPECT_EQ(text("ClockText"), "0:0.00");
    EXPECT_EQ(text("SteeringModeText"), "Steering: Buttons");
    EXPECT_FALSE(find("RearCamera")->activeSelf());
    EXPECT_TRUE(find("FloorStep1")->activeSelf());
    EXPECT_FALSE(find("FloorStep2")->activeSelf());
    engine->runSeconds(3.0);
    EXPECT_TRUE(find("FloorStep2")->activeSelf());
}

TEST_F(ShowcaseTest, DrivingTheCourseSlowsBoostsAndShowsTheRearCamera) {
    EXPECT_EQ(driveTo(12.0f), 0.4);  // through the slow-motion zone
    const double boostEntryZ = 31.0f;
    driveTo(boostEntryZ);  // through the boost zone, still in slow motion
    EXPECT_EQ(engine->timeScale(), 0.4);
    EXPECT_EQ(BoostReceiver::noise, 1);
    EXPECT_GT(body->velocity().z, 15.0f);  // pushed along its forward axis
    engine->runSeconds(3.0);               // 1 game second at 0.4
    EXPECT_EQ(engine->timeScale(), 1.0);
    EXPECT_EQ(BoostReceiver::noise, 0);
    EXPECT_EQ(find("BoostZone"), nullptr);
    driveTo(62.0f);
    EXPECT_TRUE(find("RearCamera")->activeSelf());
}

TEST_F(ShowcaseTest, AHopScoresOnTheHud) {
    driveTo(70.0f);
    // Leaving each zone counts as leaving a contact until the road's next stay report.
    const int before = StuntCounter::scoreadd;
    driveTo(80.0f);
    EXPECT_EQ(StuntCounter::scoreadd, before) << "no points while rolling on the road";
    body->setVelocity({0, 6, 10});  // the boost left it fast; hop at a steady pace
    engine->runFrames(90);          // about 1.2 s in the air, then back on the road
    EXPECT_GT(StuntCounter::scoreadd, before + 8 * 40);  // over a second in the air
    EXPECT_EQ(text("StuntText"), std::to_string(StuntCounter::scoreadd));
}

TEST_F(ShowcaseTest, TheHudButtonsSwitchCamerasAndSteering) {
    find("CameraButton")->getComponent<Button>()->click();
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(find("ExtraCamera" + std::to_string(i))->activeSelf());
    auto* steering = find("SteeringButton")->getComponent<Button>();
    const char* expected[] = {"Steering: Buttons", "Steering: Wheel", "Steering: Tilt",
                              "Steering: Buttons"};
    for (const char* label : expected) {
        steering->click();
        engine->frame();
        EXPECT_EQ(text("SteeringModeText"), label);
    }
}

TEST_F(ShowcaseTest, TheDroneCirclesItsPathAndTheBeltScrolls) {
    const glm::vec3 start = find("Drone")->transform().position();
    engine->runSeconds(2.0);
    const glm::vec3 later = find("Drone")->transform().position();
    EXPECT_NEAR(later.y, 8.0f, 0.5f);
    EXPECT_GT(glm::distance(start, later), 10.0f);
    const glm::vec2 offset = find("ScrollingBelt")
                                 ->getComponent<MeshRenderer>()
                                 ->material()
                                 .getTextureOffset("_MainTex");
    EXPECT_NEAR(offset.x, static_cast<float>(engine->time()) * -0.5f, 1e-4f);
}

}  // namespace
}  // namespace qv::test
