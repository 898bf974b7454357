// The stunt counter: the airborne flag from trigger stay and exit reports, 8 points per rendered
// frame, one counter shared by every instance, reset by each level run, held while stopped.
#include "level/hud/stunt_counter.h"

#include "level/behaviour_fixture.h"
#include "level/game_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphic.h"
#include "support/test_assets.h"

namespace qv::test {
namespace {

class AirscoringTest : public BehaviourTest {
protected:
    void SetUp() override {
        BehaviourTest::SetUp();
        installPhysics(*engine);
    }
    StuntCounter* sensor(const std::string& name) {
        auto* text = object(name + "-text")->addComponent<Text>();
        auto* a = object(name)->addComponent<StuntCounter>();
        a->scoretext.reset(text);
        return a;
    }
    Collider* surface(const std::string& tag) {
        auto* c = object("surface-" + tag, tag)->addComponent<BoxCollider>();
        c->gameObject().transform().setPosition({0, -100, 0});
        return c;
    }
    static const std::string& shown(StuntCounter* a) { return a->scoretext->text; }
};

TEST_F(AirscoringTest, ExitLaunchesStayLandsAndOnlyRoadContactsAreLogged) {
    struct Case {
        const char* tag;
        bool logged;
    };
    for (const Case& c : {Case{"road", true}, Case{"Road", false}, Case{"Player", false}}) {
        SCOPED_TRACE(c.tag);
        logLines->clear();
        StuntCounter* a = sensor("sensor");
        Collider* other = surface(c.tag);
        engine->frame();
        EXPECT_EQ(shown(a), "0");
        a->onTriggerExit(*other);
        engine->runFrames(10);
        EXPECT_EQ(StuntCounter::scoreadd, 80);
        EXPECT_EQ(shown(a), "80");
        a->onTriggerStay(*other);
        engine->runFrames(10);
        EXPECT_EQ(StuntCounter::scoreadd, 80);
        EXPECT_EQ(logLines->count("scoree"), c.logged ? 1 : 0);
        EXPECT_EQ(logLines->count("Score1"), c.logged ? 1 : 0);
        engine->destroyImmediate(&a->gameObject());
    }
}

TEST_F(AirscoringTest, TwoInstancesAddToOneCounterAndShowTheSameValue) {
    StuntCounter* front = sensor("front");
    StuntCounter* rear = sensor("rear");
    Collider* road = surface("road");
    engine->frame();
    front->onTriggerExit(*road);
    rear->onTriggerExit(*road);
    engine->runFrames(5);
    EXPECT_EQ(StuntCounter::scoreadd, 5 * 16);
    rear->onTriggerStay(*road);
    engine->runFrames(5);
    EXPECT_EQ(StuntCounter::scoreadd, 5 * 16 + 5 * 8);
    EXPECT_EQ(shown(front), "120");
    EXPECT_EQ(shown(rear), "120");
}

TEST_F(AirscoringTest, TheCounterHoldsWhileTheLevelIsStopped) {
    StuntCounter* a = sensor("sensor");
    engine->frame();
    a->onTriggerExit(*surface("road"));
    engine->runFrames(3);
    GameManager::stopscore = 1;  // paused, failed or complete
    engine->setTimeScale(0);
    engine->runFrames(100);
    EXPECT_EQ(StuntCounter::scoreadd, 24);
    EXPECT_EQ(shown(a), "24");
    GameManager::stopscore = 0;  // resumed, still in the air
    engine->setTimeScale(1);
    engine->runFrames(2);
    EXPECT_EQ(StuntCounter::scoreadd, 40);
}

TEST_F(AirscoringTest, RestartingTheLevelStartsTheSharedCounterAgainAtZero) {
    TestAssets assets("airscoring");
    assets.fixture("stunt", "stunt_counter.json").activate();
    ASSERT_TRUE(engine->scenes().loadNow("stunt"));
    engine->frame();
    auto sensors = engine->findObjectsOfType<StuntCounter>();
    ASSERT_EQ(sensors.size(), 2u);
    Collider* road = surface("road");
    for (StuntCounter* s : sensors) s->onTriggerExit(*road);
    engine->runFrames(10);
    EXPECT_EQ(StuntCounter::scoreadd, 160);
    ASSERT_TRUE(engine->scenes().reload(engine->scenes().buildIndexOf("stunt")));
    engine->frame();
    sensors = engine->findObjectsOfType<StuntCounter>();
    ASSERT_EQ(sensors.size(), 2u);
    for (StuntCounter* s : sensors) EXPECT_EQ(shown(s), "0");
    engine->runFrames(10);  // the new run's sensors start grounded
    EXPECT_EQ(StuntCounter::scoreadd, 0);
}

// Moves its kinematic body through a vertical hop defined in game time, one fixed step at a time,
// as a car's jump would: the same hop lasts longer in real time when time runs slower.
class Hop : public Component {
public:
    float upSpeed = 5.0f, gravity = 20.0f;
    void jump() { t_ = 0.0; }
    void fixedUpdate() override {
        if (t_ < 0.0) return;
        t_ += engine().fixedDeltaTime();
        double y = upSpeed * t_ - 0.5 * gravity * t_ * t_;
        if (y <= 0.0) y = 0.0, t_ = -1.0;
        transform().setPosition({0.0f, static_cast<float>(y), 0.0f});
    }
    bool inAir() const { return t_ >= 0.0; }

private:
    double t_ = -1.0;
};

TEST_F(AirscoringTest, AJumpInSlowMotionIsWorthMoreThanAtNormalSpeed) {
    auto pointsForJumpAt = [this](double timeScale) {
        engine = std::make_unique<Engine>();
        installPhysics(*engine);
        auto* road = object("road", "road")->addComponent<BoxCollider>();
        road->size = glm::vec3(50, 1, 50);  // top at y = 0.5
        road->gameObject().transform().setPosition({0, 0, 0});
        GameObject* car = object("carsensor", "Player");
        car->addComponent<Rigidbody>()->setKinematic(true);
        auto* trigger = car->addComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = glm::vec3(1, 0.4f, 1);
        trigger->center = glm::vec3(0, 0.5f, 0);  // dips 0.2 into the road when at rest
        auto* hop = car->addComponent<Hop>();
        auto* counter = car->addComponent<StuntCounter>();
        engine->runFrames(10);  // settle on the road
        EXPECT_EQ(StuntCounter::scoreadd, 0);
        engine->setTimeScale(timeScale);
        hop->jump();
        for (int f = 0; f < 600 && hop->inAir(); ++f) engine->frame();
        engine->runFrames(10);
        EXPECT_FALSE(counter->jahazmode) << "landed again at " << timeScale;
        return StuntCounter::scoreadd;
    };
    const int normal = pointsForJumpAt(1.0);
    const int slow = pointsForJumpAt(0.4);
    // Half a game second in the air: about 30 frames at normal speed, 75 in slow motion.
    EXPECT_GT(normal, 8 * 15);
    EXPECT_LT(normal, 8 * 31);
    EXPECT_GT(slow, 2 * normal);
}

}  // namespace
}  // namespace qv::test
