// The trigger zones: slow motion, boost (with the cars' BoostReceiver), rear camera, rising floor
// (and how its second step rises into view).
// Most cases call the trigger hooks directly, as the physics world does after a step; the last
// ones drive a body through real trigger volumes.
#include <set>

#include "level/behaviour_fixture.h"
#include "level/zones/boost_receiver.h"
#include "level/zones/boost_zone.h"
#include "level/zones/floor_riser.h"
#include "level/zones/rear_camera_zone.h"
#include "level/zones/rising_floor.h"
#include "level/zones/slow_motion_zone.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace qv::test {
namespace {

class ZoneTest : public BehaviourTest {
protected:
    void SetUp() override {
        BehaviourTest::SetUp();
        installPhysics(*engine);
    }
    // A body carrying a box collider, floating (no gravity).
    Collider* car(const std::string& tag, glm::vec3 at = glm::vec3(0, 50, 0)) {
        GameObject* o = object("car-" + tag, tag);
        o->transform().setPosition(at);
        o->addComponent<Rigidbody>()->useGravity = false;
        auto* box = o->addComponent<BoxCollider>();
        box->size = glm::vec3(2, 1, 4);
        return box;
    }
    template <class Zone>
    Zone* zone(glm::vec3 at = glm::vec3(0, -50, 0)) {
        GameObject* o = object("zone");
        o->transform().setPosition(at);
        auto* box = o->addComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = glm::vec3(10, 4, 2);
        return o->addComponent<Zone>();
    }
    // Frames run until the time scale reads `scale` (at most `limit`); -1 when it never does.
    int framesUntilTimeScale(double scale, int limit) {
        for (int f = 1; f <= limit; ++f) {
            engine->frame();
            if (engine->timeScale() == scale) return f;
        }
        return -1;
    }
    int framesUntilNoise(int value, int limit) {
        for (int f = 1; f <= limit; ++f) {
            engine->frame();
            if (BoostReceiver::noise == value) return f;
        }
        return -1;
    }
};

TEST_F(ZoneTest, OnlyTheExactPlayerTagSlowsOrBoosts) {
    for (const char* tag : {"player", "PLAYER", "Player ", "Aicar", "road", "Untagged"}) {
        SCOPED_TRACE(tag);
        Collider* other = car(tag);
        auto* slow = zone<SlowMotionZone>();
        auto* boost = zone<BoostZone>();
        engine->frame();
        slow->onTriggerEnter(*other);
        boost->onTriggerEnter(*other);
        engine->runFrames(90);
        EXPECT_EQ(engine->timeScale(), 1.0);
        EXPECT_EQ(BoostReceiver::noise, 0);
        EXPECT_TRUE(boost->gameObject().alive());
    }
}

TEST_F(ZoneTest, SlowMotionLastsTwoGameSecondsPerEntryAndASecondEntryDoesNotExtendIt) {
    Collider* player = car("Player");
    auto* first = zone<SlowMotionZone>();
    auto* second = zone<SlowMotionZone>();
    engine->frame();
    first->onTriggerEnter(*player);
    EXPECT_EQ(engine->timeScale(), 0.4);
    // One game second later (2.5 s at 60 frames per second) a second zone is entered.
    engine->runFrames(150);
    second->onTriggerEnter(*player);
    EXPECT_EQ(engine->timeScale(), 0.4);
    // The first entry's 2 game seconds end 150 frames later, not 300.
    const int back = framesUntilTimeScale(1.0, 400);
    EXPECT_GE(back, 148);
    EXPECT_LE(back, 152);
    // The second routine's end later writes 1 again and nothing else.
    engine->runFrames(200);
    EXPECT_EQ(engine->timeScale(), 1.0);
}

TEST_F(ZoneTest, PausedSlowMotionResumesAtNormalSpeed) {
    Collider* player = car("Player");
    auto* slow = zone<SlowMotionZone>();
    engine->frame();
    slow->onTriggerEnter(*player);
    engine->runFrames(60);
    engine->setTimeScale(0);  // pause
    engine->runFrames(600);
    EXPECT_EQ(engine->timeScale(), 0.0);  // the pending wait stands still
    engine->setTimeScale(1);              // resume: the slow motion is over
    engine->runFrames(300);
    EXPECT_EQ(engine->timeScale(), 1.0);
}

TEST_F(ZoneTest, ABoostEnteredInSlowMotionEndsItOneGameSecondLater) {
    Collider* player = car("Player");
    auto* slow = zone<SlowMotionZone>();
    auto* boost = zone<BoostZone>();
    engine->frame();
    slow->onTriggerEnter(*player);
    engine->runFrames(75);  // half a game second of slow motion
    boost->onTriggerEnter(*player);
    EXPECT_EQ(engine->timeScale(), 0.4);  // the boost itself never speeds time up
    const int back = framesUntilTimeScale(1.0, 400);
    // 1 game second at 0.4 is 2.5 real seconds, 150 frames; the slow motion alone had 225 left.
    EXPECT_GE(back, 148);
    EXPECT_LE(back, 152);
}

TEST_F(ZoneTest, TheBoostFlagIsOnForHalfAGameSecond) {
    Collider* player = car("Player");
    auto* boost = zone<BoostZone>();
    engine->frame();
    boost->onTriggerEnter(*player);
    EXPECT_EQ(BoostReceiver::noise, 1);
    const int off = framesUntilNoise(0, 100);
    EXPECT_GE(off, 29);
    EXPECT_LE(off, 31);
}

TEST_F(ZoneTest, APauseInsideThePushKeepsTheFlagOnUntilTheRestHasRun) {
    Collider* player = car("Player");
    auto* boost = zone<BoostZone>();
    engine->frame();
    boost->onTriggerEnter(*player);
    engine->runFrames(15);  // a quarter of a game second
    engine->setTimeScale(0);
    engine->runFrames(600);
    EXPECT_EQ(BoostReceiver::noise, 1);
    engine->setTimeScale(1);
    const int off = framesUntilNoise(0, 100);
    EXPECT_GE(off, 14);
    EXPECT_LE(off, 16);
}

TEST_F(ZoneTest, TheBoostZoneIsGoneOneGameSecondAfterEntryWithTimeAtNormalSpeed) {
    Collider* player = car("Player");
    auto* boost = zone<BoostZone>();
    Ref<GameObject> zoneObject(&boost->gameObject());
    engine->frame();
    boost->onTriggerEnter(*player);
    engine->setTimeScale(0.4);  // e.g. a slow-motion zone entered just after
    engine->runFrames(145);     // 0.97 game seconds at 0.4
    EXPECT_TRUE(zoneObject);
    EXPECT_EQ(engine->timeScale(), 0.4);
    engine->runFrames(10);
    EXPECT_FALSE(zoneObject);
    EXPECT_EQ(engine->timeScale(), 1.0);
}

TEST_F(ZoneTest, AReEntryLateInTheSecondStillEndsThePushWhenTheZoneGoes) {
    Collider* player = car("Player");
    auto* boost = zone<BoostZone>();
    Ref<GameObject> zoneObject(&boost->gameObject());
    engine->frame();
    boost->onTriggerEnter(*player);
    engine->runFrames(36);  // 0.6 s: the first push is over
    EXPECT_EQ(BoostReceiver::noise, 0);
    boost->onTriggerEnter(*player);  // its own end would be at 1.1 s, after the zone has gone
    EXPECT_EQ(BoostReceiver::noise, 1);
    engine->runFrames(30);
    EXPECT_FALSE(zoneObject);
    EXPECT_EQ(BoostReceiver::noise, 0);
}

TEST_F(ZoneTest, CarspeedPushesItsBodyForwardOncePerFrameWithGameTimeRunning) {
    Collider* player = car("Player");
    GameObject& body = player->gameObject();
    body.transform().setEulerAngles({0, 90, 0});  // facing +x
    body.addComponent<BoostReceiver>();
    auto* rb = body.getComponent<Rigidbody>();
    BoostReceiver::noise = 1;
    engine->frame();  // BoostReceiver starts: a new level never inherits a boost
    EXPECT_EQ(BoostReceiver::noise, 0);
    BoostReceiver::noise = 1;
    engine->setTimeScale(0);  // frames without physics steps
    engine->runFrames(3);
    // A paused frame adds nothing, so resuming does not fling the car.
    EXPECT_NEAR(glm::length(rb->pendingAcceleration()), 0.0f, 1e-4f);
    engine->setTimeScale(1);
    engine->runFrames(30);
    BoostReceiver::noise = 0;
    engine->runFrames(2);  // the steps that take what the last frames added
    // 30 frames, each adding 30 m/s^2 for one 0.02 s step, whatever the steps per frame.
    EXPECT_NEAR(rb->velocity().x, 30 * 30 * 0.02f, 0.01f);
    EXPECT_NEAR(rb->velocity().z, 0.0f, 0.01f);
    const glm::vec3 v = rb->velocity();
    engine->runFrames(10);
    EXPECT_NEAR(rb->velocity().x, v.x, 0.01f);
}

TEST_F(ZoneTest, TheRearCameraShowsForPlayerAndOpponentsOnly) {
    struct Case {
        const char* tag;
        bool shown;
    };
    const Case cases[] = {{"Player", true}, {"Aicar", true}, {"player", false},
                          {"aicar", false}, {"road", false}, {"Untagged", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Collider* other = car(c.tag);
        GameObject* cam = object("rearcam");
        auto* rear = zone<RearCameraZone>();
        rear->comptcam.reset(cam);
        engine->frame();
        EXPECT_FALSE(cam->activeSelf());  // hidden as the level starts
        rear->onTriggerEnter(*other);
        EXPECT_EQ(cam->activeSelf(), c.shown);
        rear->onTriggerEnter(*other);  // further entries change nothing
        engine->runFrames(5);
        EXPECT_EQ(cam->activeSelf(), c.shown);
    }
}

TEST_F(ZoneTest, TheRisingFloorsSecondStepComesThreeGameSecondsInAndWaitsOutAPause) {
    struct Case {
        const char* name;
        int pauseFrames;
    };
    for (const Case& c : {Case{"no pause", 0}, Case{"a 100-frame pause", 100}}) {
        SCOPED_TRACE(c.name);
        GameObject* floor = object("floor");
        GameObject* riser = object("riser");
        floor->setActive(false);
        riser->setActive(false);
        auto* f = object("floorup")->addComponent<RisingFloor>();
        f->floor.reset(floor);
        f->flooorup.reset(riser);
        engine->frame();
        EXPECT_TRUE(floor->activeSelf());
        engine->runFrames(60);
        engine->setTimeScale(0);
        engine->runFrames(c.pauseFrames);
        engine->setTimeScale(1);
        int frames = 61 + c.pauseFrames;
        while (!riser->activeSelf() && frames < 1000) {
            engine->frame();
            ++frames;
        }
        EXPECT_GE(frames, 179 + c.pauseFrames);
        EXPECT_LE(frames, 182 + c.pauseFrames);
        engine = std::make_unique<Engine>();
        installPhysics(*engine);
    }
}

// The rising floor's second step, once shown, waits sunk until the player comes near, then
// rises into place over its seconds with its beacon flashing, and stays. Its timing is still the
// rising floor's: shown three seconds in, whoever is near.
TEST_F(ZoneTest, TheSecondStepRisesIntoViewAsThePlayerComesNearWithItsBeaconFlashing) {
    struct Case {
        const char* name;
        float playerAt;  // metres from the step
        bool rises;
    };
    const Case cases[] = {{"far up the road", 300, false},
                          {"just outside the warning", 111, false},
                          {"coming up to it", 60, true},
                          {"beside it already", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* player = object("player", "Player");
        player->transform().setPosition({0, 0, -c.playerAt});
        GameObject* beacon = object("beacon");
        GameObject* step = object("step");
        step->setActive(false);
        step->transform().setPosition({0, 1, 0});
        auto* riser = step->addComponent<FloorRiser>();
        riser->beacon.reset(beacon);
        auto* f = object("floorup")->addComponent<RisingFloor>();
        f->floor.reset(object("floor"));
        f->flooorup.reset(step);
        int frames = 0;  // three game seconds: the floor's own timing
        while (!step->activeSelf() && frames < 400) {
            engine->frame();
            ++frames;
        }
        ASSERT_GE(frames, 179);
        ASSERT_LE(frames, 183);
        engine->runFrames(2);
        EXPECT_NEAR(step->transform().position().y, 1.0f - riser->depth, 0.02f) << "shown sunk";
        // Half a second of looking, then half the rise, then the rest of it.
        engine->runFrames(30);
        const bool started = riser->rising();
        EXPECT_EQ(started, c.rises);
        std::set<bool> beaconLit;
        for (int k = 0; k < 60; ++k) {
            engine->frame();
            beaconLit.insert(beacon->activeSelf());
        }
        if (c.rises) {
            EXPECT_GT(step->transform().position().y, 1.0f - riser->depth * 0.9f);
            EXPECT_LT(step->transform().position().y, 1.0f - riser->depth * 0.1f);
            EXPECT_EQ(beaconLit.size(), 2u) << "flashing while it rises";
        } else {
            EXPECT_NEAR(step->transform().position().y, 1.0f - riser->depth, 0.02f);
            EXPECT_EQ(beaconLit, std::set<bool>{false}) << "dark while it waits";
        }
        engine->runFrames(120);
        if (c.rises) {
            EXPECT_NEAR(step->transform().position().y, 1.0f, 1e-4f) << "in its place";
            EXPECT_TRUE(beacon->activeSelf()) << "lit once it stands";
        }
        engine = std::make_unique<Engine>();
        installPhysics(*engine);
    }
}

// Real trigger volumes: a floating body driven through a zone at a steady speed.
class DriveThroughTest : public ZoneTest {
protected:
    // Sends `body` along +z through a zone at z = 10 and back to the start; returns frames run.
    void driveThrough(Collider* body) {
        GameObject& o = body->gameObject();
        auto* rb = o.getComponent<Rigidbody>();
        rb->movePosition({0, 0, 0});
        rb->setVelocity({0, 0, 20});
        for (int f = 0; f < 400 && o.transform().position().z < 20.0f; ++f) engine->frame();
        rb->setVelocity({0, 0, 0});
    }
};

TEST_F(DriveThroughTest, AnOpponentThroughASlowMotionZoneChangesNothing) {
    Collider* ai = car("Aicar", {0, 0, 0});
    zone<SlowMotionZone>({0, 0, 10});
    engine->frame();
    driveThrough(ai);
    EXPECT_EQ(engine->timeScale(), 1.0);
}

TEST_F(DriveThroughTest, TheBoostZoneActsOnceThenASecondPassDoesNothing) {
    Collider* player = car("Player", {0, 0, 0});
    player->gameObject().addComponent<BoostReceiver>();
    auto* boost = zone<BoostZone>({0, 0, 10});
    Ref<GameObject> zoneObject(&boost->gameObject());
    engine->frame();
    driveThrough(player);
    EXPECT_TRUE(zoneObject);
    EXPECT_EQ(BoostReceiver::noise, 1) << "the push is still on just after the pass";
    engine->runFrames(70);
    EXPECT_FALSE(zoneObject);
    EXPECT_EQ(BoostReceiver::noise, 0);
    engine->setTimeScale(0.4);
    driveThrough(player);
    EXPECT_EQ(BoostReceiver::noise, 0);
    EXPECT_EQ(engine->timeScale(), 0.4);
}

TEST_F(DriveThroughTest, SlowMotionComesFromTheTrigger) {
    Collider* player = car("Player", {0, 0, 0});
    zone<SlowMotionZone>({0, 0, 10});
    engine->frame();
    driveThrough(player);
    EXPECT_EQ(engine->timeScale(), 0.4);
}

}  // namespace
}  // namespace qv::test
