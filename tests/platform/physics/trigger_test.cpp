#include <algorithm>
#include <functional>

#include "platform/physics/fixture.h"

namespace qv::test {
namespace {

struct Triggers : PhysicsFixture {
    // A 2 m trigger cube at the origin and a ball flying through it along +x at 5 m/s.
    GameObject* zone = nullptr;
    GameObject* probe = nullptr;
    std::vector<std::string> log;
    std::vector<long> zoneSteps;

    void setUpPass(float startX = -3.0f) {
        zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
        zone->addComponent<TriggerLog>()->out = &log;
        zone->getComponent<TriggerLog>()->stepsSeen = &zoneSteps;
        probe = ball("Probe", {startX, 0, 0}, 0.5f);
        probe->addComponent<TriggerLog>()->out = &log;
        auto* rb = probe->getComponent<Rigidbody>();
        rb->useGravity = false;
        rb->setVelocity({5, 0, 0});
    }
    long count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
};

TEST_F(Triggers, PassingThroughReportsEnterStayEveryStepThenExitToBothObjects) {
    setUpPass();
    steps(100);  // 2 s: 10 m, well through and out
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Zone enter Probe");
    EXPECT_EQ(log[1], "Probe enter Zone");
    EXPECT_EQ(count("Zone enter Probe"), 1);
    EXPECT_EQ(count("Probe enter Zone"), 1);
    EXPECT_EQ(count("Zone exit Probe"), 1);
    EXPECT_EQ(count("Probe exit Zone"), 1);
    EXPECT_EQ(log[log.size() - 2], "Zone exit Probe");
    EXPECT_EQ(log.back(), "Probe exit Zone");
    // Overlap lasts while the ball's centre is within 1.5 m of the zone's: 3 m at 0.1 m per
    // step, so about 30 steps of contact, every one reported.
    const long stays = count("Zone stay Probe");
    EXPECT_EQ(stays, count("Probe stay Zone"));
    EXPECT_GE(stays, 27);
    EXPECT_LE(stays, 31);
    // One report per step from enter to exit, no gap and no repeat.
    for (std::size_t i = 1; i < zoneSteps.size(); ++i)
        EXPECT_EQ(zoneSteps[i], zoneSteps[i - 1] + 1);
}

TEST_F(Triggers, NoReportsAtTimeScaleZero) {
    setUpPass(0.0f);  // starts inside
    engine.setTimeScale(0);
    engine.runSeconds(1.0);
    EXPECT_TRUE(log.empty());
    engine.setTimeScale(1);
    steps(1);
    EXPECT_EQ(count("Zone enter Probe"), 1);
}

TEST_F(Triggers, FewerStaysAtSlowTime) {
    setUpPass(0.0f);
    auto* rb = probe->getComponent<Rigidbody>();
    rb->setVelocity({0, 0, 0});
    engine.setTimeScale(0.4);
    engine.runSeconds(1.0);
    EXPECT_EQ(count("Zone enter Probe"), 1);
    EXPECT_EQ(count("Zone stay Probe"), 19);  // 20 steps in 1 s at 0.4
}

// For the cases that end an object or a collider: a fresh engine each, with a 2 m trigger cube
// at the origin and a kinematic ball resting inside it, both logging to `out`. `zoneExtras`
// adds to the cube after its log and before the ball exists.
struct RestingOverlap {
    Engine engine;
    std::vector<std::string> out;
    GameObject* zone = nullptr;
    GameObject* probe = nullptr;

    using ZoneExtras = std::function<void(GameObject& zone, std::vector<std::string>& out)>;
    explicit RestingOverlap(const ZoneExtras& zoneExtras = nullptr) {
        installPhysics(engine);
        zone = engine.createObject("Zone");
        auto* zc = zone->addComponent<BoxCollider>();
        zc->size = {2, 2, 2};
        zc->isTrigger = true;
        zone->addComponent<TriggerLog>()->out = &out;
        if (zoneExtras) zoneExtras(*zone, out);
        probe = engine.createObject("Probe");
        probe->addComponent<SphereCollider>();
        probe->addComponent<Rigidbody>()->setKinematic(true);
        probe->addComponent<TriggerLog>()->out = &out;
    }
};

TEST_F(Triggers, ContactEndsSilentlyWhenAColliderGoesAway) {
    enum class How { DeactivateBody, DeactivateZone, DestroyBody, DisableCollider };
    for (How how :
         {How::DeactivateBody, How::DeactivateZone, How::DestroyBody, How::DisableCollider}) {
        SCOPED_TRACE(int(how));
        RestingOverlap s;
        auto& [e, out, z, p] = s;
        e.runFrames(10);
        ASSERT_FALSE(out.empty());
        ASSERT_EQ(out.front(), "Zone enter Probe");
        out.clear();
        switch (how) {
            case How::DeactivateBody:
                p->setActive(false);
                break;
            case How::DeactivateZone:
                z->setActive(false);
                break;
            case How::DestroyBody:
                e.destroy(p);
                break;
            case How::DisableCollider:
                p->getComponent<SphereCollider>()->setEnabled(false);
                break;
        }
        e.runFrames(10);
        EXPECT_TRUE(out.empty()) << out.front();
        if (how == How::DeactivateBody || how == How::DeactivateZone ||
            how == How::DisableCollider) {
            // Back again: a fresh enter.
            p->setActive(true);
            z->setActive(true);
            p->getComponent<SphereCollider>()->setEnabled(true);
            e.runFrames(3);
            EXPECT_EQ(std::count(out.begin(), out.end(), "Zone enter Probe"), 1);
            EXPECT_EQ(std::count(out.begin(), out.end(), "Probe enter Zone"), 1);
        }
    }
}

// Ends its own object on the first report, as a pickup would.
class VanishOnEnter : public Component {
public:
    enum class How { Deactivate, Destroy, DestroyNow } how = How::Deactivate;
    void onTriggerEnter(Collider&) override {
        switch (how) {
            case How::Deactivate:
                gameObject().setActive(false);
                break;
            case How::Destroy:
                engine().destroy(&gameObject());
                break;
            case How::DestroyNow:
                engine().destroyImmediate(&gameObject());
                break;
        }
    }
};

TEST_F(Triggers, AHookEndingAContactStopsFurtherReportsOfIt) {
    for (auto how : {VanishOnEnter::How::Deactivate, VanishOnEnter::How::Destroy,
                     VanishOnEnter::How::DestroyNow}) {
        SCOPED_TRACE(int(how));
        RestingOverlap s([how](GameObject& zone, std::vector<std::string>& out) {
            zone.addComponent<VanishOnEnter>()->how = how;
            zone.addComponent<TriggerLog>()->out = &out;  // after the vanishing one: hears nothing
        });
        s.engine.runFrames(6);
        // The zone's first log saw the enter (the zone registered first); nothing after it.
        EXPECT_EQ(s.out, (std::vector<std::string>{"Zone enter Probe"}));
    }
}

TEST_F(Triggers, OverlapIsExactNotBounds) {
    // Bounds overlap at the cube's edge, the ball itself does not.
    zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone->addComponent<TriggerLog>()->out = &log;
    probe = ball("Probe", {1.4f, 1.4f, 0}, 0.5f);
    probe->getComponent<Rigidbody>()->setKinematic(true);
    steps(5);
    EXPECT_TRUE(log.empty());
    probe->transform().setPosition({1.3f, 1.3f, 0});  // now 0.42 m from the edge: inside
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Zone enter Probe"}));
}

TEST_F(Triggers, PairsNeedATriggerAndABody) {
    // Static trigger over a static box: nothing. A trigger carried by a body reports the static
    // road mesh it touches and the static zone it sits in; the body's root object hears it too.
    GameObject* road = engine.createObject("Floor");
    road->addComponent<MeshCollider>()->setMesh(
        {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}}, {0, 1, 2, 0, 2, 3});
    GameObject* staticZone = box("StaticZone", {0, 0, 0}, {4, 4, 4}, true);
    staticZone->addComponent<TriggerLog>()->out = &log;
    GameObject* car = engine.createObject("Car");
    car->transform().setPosition({0, 0.5f, 0});
    car->addComponent<Rigidbody>()->setKinematic(true);
    car->addComponent<BoxCollider>();
    car->addComponent<TriggerLog>()->out = &log;
    GameObject* sensor = engine.createObject("Sensor", car);
    sensor->transform().setLocalPosition({0, -0.4f, 0});
    auto* sc = sensor->addComponent<BoxCollider>();
    sc->isTrigger = true;
    sc->size = {0.5f, 0.5f, 0.5f};
    steps(2);
    EXPECT_EQ(sc->attachedRigidbody(), car->getComponent<Rigidbody>());
    EXPECT_EQ(count("StaticZone enter Floor"), 0);
    EXPECT_EQ(count("Car enter Floor"), 1);  // the sensor touches the floor
    EXPECT_EQ(count("StaticZone enter Sensor"), 1);
    EXPECT_EQ(count("StaticZone enter Car"), 1);  // the car's solid box is in the zone too
    EXPECT_EQ(count("Car enter StaticZone"), 2);  // via the box and via the sensor
    EXPECT_EQ(count("Car enter Sensor"), 0);      // parts of one body never pair
}

TEST_F(Triggers, ReportOrderIsTheSameOnEveryRun) {
    auto run = [] {
        Engine e;
        installPhysics(e);
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) {
            GameObject* z = e.createObject("Zone" + std::to_string(i));
            z->transform().setPosition({float(i) * 0.5f, 0, 0});
            auto* c = z->addComponent<BoxCollider>();
            c->size = {3, 3, 3};
            c->isTrigger = true;
            z->addComponent<TriggerLog>()->out = &out;
        }
        for (int i = 0; i < 3; ++i) {
            GameObject* p = e.createObject("Ball" + std::to_string(i));
            p->transform().setPosition({0, float(i) * 0.3f, 0});
            p->addComponent<SphereCollider>();
            p->addComponent<Rigidbody>()->useGravity = false;
            p->addComponent<TriggerLog>()->out = &out;
        }
        e.runFrames(4);
        return out;
    };
    const auto first = run();
    EXPECT_EQ(first.size(), 3u * 3u * 2u * 3u);  // 9 pairs, both sides, enter + 2 stays
    EXPECT_EQ(first, run());
    // Registration order: Zone0's pairs come first, and enters before stays.
    EXPECT_EQ(first.front(), "Zone0 enter Ball0");
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Reports go only to components whose type takes them: one taken in a base class, one declared
// private, one type taking exit alone must each still hear theirs.
class CountsInBase : public Component {
public:
    std::vector<std::string>* out = nullptr;
    void onTriggerEnter(Collider& c) override {
        out->push_back("base enter " + c.gameObject().name());
    }
};
class CountsDerived : public CountsInBase {};
class PrivateStay : public Component {
public:
    std::vector<std::string>* out = nullptr;

private:
    void onTriggerStay(Collider& c) override {
        out->push_back("private stay " + c.gameObject().name());
    }
};
class ExitOnly : public Component {
public:
    std::vector<std::string>* out = nullptr;
    void onTriggerExit(Collider& c) override { out->push_back("exit " + c.gameObject().name()); }
};

TEST_F(Triggers, HooksTakenInABaseClassPrivatelyOrAloneAreCalled) {
    setUpPass();
    zone->addComponent<CountsDerived>()->out = &log;
    zone->addComponent<PrivateStay>()->out = &log;
    zone->addComponent<ExitOnly>()->out = &log;
    steps(100);
    EXPECT_EQ(count("base enter Probe"), 1);
    EXPECT_GT(count("private stay Probe"), 5);
    EXPECT_EQ(count("exit Probe"), 1);
    EXPECT_EQ(count("Zone stay Probe"), count("private stay Probe"));
}

}  // namespace
}  // namespace qv::test
