// scene1 carries what every level scene needs, and the controller's wiring resolves to it.
#include <set>

#include "level/level_fixture.h"
#include "platform/physics/terrain.h"
#include "platform/ui/button.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"

namespace qv::test {
namespace {

// Loads scene1 into a plain engine and inspects it without running a frame, so the tests see the
// objects as loading left them. SetUp finds the scene's GameManager, and the tests follow its
// references to the cars, panels, textures and skies, or compare button targets against it. Types
// are registered and the scene activated before the load, and a failed load or a missing
// controller ends the test in SetUp.
class Scene1Test : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        assets_.gameScene("scene1").activate();
        engine_ = std::make_unique<Engine>();
        ASSERT_TRUE(engine_->scenes().loadNow("scene1"));
        gm_ = engine_->findObjectOfType<GameManager>();
        ASSERT_NE(gm_, nullptr);
    }
    TestAssets assets_{"scene1"};
    // Declared after assets_, so it is destroyed first and the assets outlive the engine that
    // loaded from them.
    std::unique_ptr<Engine> engine_;
    // Borrowed from the loaded scene, not owned here.
    GameManager* gm_ = nullptr;
};

TEST_F(Scene1Test, CarriesSixCarsFourOpponentsAndTheCameraRig) {
    // Pointers to the controller's separate fields let one loop check them by index: entry 0 is
    // car1 and must hold the object named "car1".
    const Ref<GameObject>* cars[] = {&gm_->car1, &gm_->car2, &gm_->car3,
                                     &gm_->car4, &gm_->car5, &gm_->car6};
    std::set<GameObject*> drivable;
    for (int i = 0; i < 6; ++i) {
        GameObject* car = cars[i]->get();
        ASSERT_NE(car, nullptr) << i;
        EXPECT_EQ(car->name(), "car" + std::to_string(i + 1));
        EXPECT_EQ(car->tag(), "Player");
        EXPECT_FALSE(car->activeSelf());
        EXPECT_NE(car->getComponent<CarController>(), nullptr);
        EXPECT_NE(car->getComponent<Rigidbody>(), nullptr);
        drivable.insert(car);
    }
    ASSERT_EQ(gm_->stopplayer.size(), 6u);
    // Order in this list doesn't matter; each entry just has to be one of the six cars gathered
    // above.
    for (auto& o : gm_->stopplayer) EXPECT_TRUE(drivable.count(o.get()));
    ASSERT_EQ(gm_->Aicars.size(), 4u);
    for (auto& o : gm_->Aicars) {
        ASSERT_TRUE(o);
        EXPECT_EQ(o->tag(), "Aicar");
        EXPECT_NE(o->getComponent<Rigidbody>(), nullptr);
        auto* ai = o->getComponent<AIDriver>();
        ASSERT_NE(ai, nullptr);
        EXPECT_FALSE(ai->waypoints.empty());
    }
    GameObject* rig = engine_->findWithTag("MainCameraRig");
    ASSERT_NE(rig, nullptr);
    EXPECT_NE(rig->getComponent<ChaseCamera>(), nullptr);
}

TEST_F(Scene1Test, CourseHasRoadJumpsAndTheFinishVolume) {
    // The road is built when the scene wakes; its surface rises into at least one kicker.
    auto roads = engine_->findObjectsWithTag("road");
    ASSERT_GE(roads.size(), 1u);
    // The limits start inverted so the first vertex replaces both. If no road object has a mesh,
    // the difference stays hugely negative and the jump check fails instead of passing by
    // accident.
    float highest = -1e9f, lowest = 1e9f;
    for (GameObject* r : roads)
        if (auto* mesh = r->getComponent<MeshCollider>())
            for (const glm::vec3& v : mesh->vertices()) {
                highest = std::max(highest, v.y);
                lowest = std::min(lowest, v.y);
            }
    EXPECT_GT(highest - lowest, 2.0f) << "no jump on the road";
    auto* trigger = gm_->gameObject().getComponent<Collider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    ASSERT_TRUE(gm_->tr);
    // These strings are lookup keys, so their uneven spelling and case must stay as they are.
    for (const char* n :
         {"GrassTextureForTerrain", "CityTextureForTerrain", "mountaintextureforTerrain",
          "DessertTextureForTerrain", "SnowTextureForTerrain"})
        EXPECT_FALSE(gm_->textureSetNamed(n)->empty()) << n;
    for (const char* n :
         {"meadowsskybox", "groundskybox1", "mountainskybox", "desertskybox", "snowskybox1",
          "desertskybox1", "snowskybox2", "treeskybox", "rainyskybox"})
        EXPECT_TRUE(*gm_->skyNamed(n)) << n;
}

TEST_F(Scene1Test, PanelButtonsReachTheController) {
    // Calls on the controller are recorded by method name alone, the others as type.method. Being
    // sets, they ignore how many buttons share a call, but the exact comparison below means any
    // new kind of binding in the scene must be added here.
    std::set<std::string> bound, hud;
    for (Button* b : engine_->findObjectsOfType<Button>(true))
        for (const MethodCall& call : b->onClick) {
            // Checked first because the else branch reads the target's type name.
            ASSERT_TRUE(call.target);
            if (call.target.get() == gm_)
                bound.insert(call.method);
            else
                hud.insert(call.target->typeName() + "." + call.method);
        }
    EXPECT_EQ(bound, (std::set<std::string>{"pause", "helicoptercamer", "next", "restart",
                                            "mainmenu", "RateUs"}));
    // The HUD's view and steering buttons go to their own switches.
    EXPECT_EQ(hud, (std::set<std::string>{"cameraswitch.buttonPress",
                                          "steeringswitch.onButtonPress"}));
    // Only the references are tested here, not whether the objects are active.
    for (const Ref<GameObject>* o :
         {&gm_->completepanel, &gm_->failpanel, &gm_->pausepanel, &gm_->timerstop, &gm_->helicamera,
          &gm_->three3, &gm_->two2, &gm_->one1, &gm_->go, &gm_->particlesysComplete})
        EXPECT_TRUE(*o);
    EXPECT_TRUE(gm_->scoretextcomp);
}

}  // namespace
}  // namespace qv::test
