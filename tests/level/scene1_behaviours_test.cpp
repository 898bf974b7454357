// scene1 carries every in-level behaviour, wired to its HUD and cars.
#include "level/behaviour_fixture.h"
#include "level/hud/stunt_counter.h"
#include "level/zones/boost_receiver.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "support/test_assets.h"

namespace qv::test {
namespace {

// Loads scene1 with physics and runs one frame, then checks that the in-level parts are wired up
// and respond as time passes or buttons are pressed. The helpers reach objects by path, hidden
// ones included, so a test can click a button and then read a label or an active flag. Each test
// gets a fresh fixture and loads the scene again, so clicks and elapsed time don't carry over.
class Scene1Behaviours : public BehaviourTest {
protected:
    void SetUp() override {
        BehaviourTest::SetUp();
        assets.gameScene("scene1").activate();
        installPhysics(*engine);
        ASSERT_TRUE(engine->scenes().loadNow("scene1"));
        engine->frame();
    }
    GameObject* find(const std::string& path) { return engine->find(path, true); }
    // The path must name an object that carries a Text. The result refers to the component's own
    // string, not a copy.
    const std::string& text(const std::string& path) {
        return find(path)->getComponent<Text>()->text;
    }
    void click(const std::string& path) {
        find(path)->getComponent<Button>()->click();
        engine->frame();
    }

    TestAssets assets{"scene1-behaviours"};
};

TEST_F(Scene1Behaviours, EveryDrivableCarCarriesTheBoostReceiverAndAStuntSensor) {
    Text* stunt = find("hud/stuntText")->getComponent<Text>();
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        GameObject* car = find("car" + std::to_string(i));
        ASSERT_NE(car, nullptr);
        EXPECT_NE(car->getComponent<BoostReceiver>(), nullptr);
        auto* sensor = car->getComponentInChildren<StuntCounter>(true);
        ASSERT_NE(sensor, nullptr);
        // Compares pointers, so a sensor wired to another label with the same content would fail.
        EXPECT_EQ(sensor->scoretext.get(), stunt);
    }
}

TEST_F(Scene1Behaviours, TheHudStartsAtZeroWithTheRearViewAndExtraViewsHidden) {
    EXPECT_EQ(text("hud/stuntText"), "0");
    EXPECT_EQ(text("hud/clockText"), "0:0.00");
    EXPECT_EQ(text("hud/steeringModeText"), "Steering: Buttons");
    EXPECT_FALSE(find("MainCameraRig/rearView")->activeSelf());
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(find("extraCam" + std::to_string(i))->activeSelf());
    EXPECT_TRUE(find("floorStep1")->activeSelf());
    EXPECT_FALSE(find("floorStep2")->activeSelf());
    // SetUp has already run one frame, so the second step is checked hidden just after loading and
    // shown three seconds later.
    engine->runSeconds(3.0);
    EXPECT_TRUE(find("floorStep2")->activeSelf());
}

TEST_F(Scene1Behaviours, TheViewsButtonTogglesSixViewsAndSteerCyclesTheLabel) {
    click("hud/cameraButton");
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(find("extraCam" + std::to_string(i))->activeSelf());
    click("hud/cameraButton");
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(find("extraCam" + std::to_string(i))->activeSelf());
    // The label already reads Buttons before any click, and the first click leaves it there. Only
    // the second moves on to Wheel, and the fourth wraps round to Buttons.
    for (const char* label :
         {"Steering: Buttons", "Steering: Wheel", "Steering: Tilt", "Steering: Buttons"}) {
        click("hud/steeringButton");
        EXPECT_EQ(text("hud/steeringModeText"), label);
    }
}

TEST_F(Scene1Behaviours, TheDroneCirclesAboveTheFinish) {
    GameObject* drone = find("drone");
    engine->runSeconds(1.0);
    const glm::vec3 a = drone->transform().position();
    engine->runSeconds(2.0);
    const glm::vec3 b = drone->transform().position();
    // Two seconds at 10 units per second cover 20 units of path. The straight line between the
    // samples is shorter on a bend, hence the tolerance of 2.
    EXPECT_NEAR(glm::distance(a, b), 20.0f, 2.0f);  // 10 units per second along the path
    EXPECT_GT(a.y, 13.0f);
    EXPECT_GT(a.z, 320.0f);
}

}  // namespace
}  // namespace qv::test
