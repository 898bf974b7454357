/*
 * Drives box-bodied cars through real physics steps of 0.02 s and checks how they move, read input
 * and follow waypoints. The tests set pedals directly, through a scripted input source or through
 * an AI driver, step the engine, then compare the car's pose and counters with tolerance bands.
 * Fixtures build on each other: one adds measuring helpers, one a closed circuit with a ramp, one
 * a drop from 20 m. Ground tests usually let the car settle on its suspension before the pedals
 * are used. The vehicle settings are static and shared between tests, and constructing an engine
 * resets the steering flags.
 */
#include <cmath>
#include <functional>

#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/vehicle_input.h"
#include "platform/vehicle/fixture.h"

namespace qv::test {
namespace {

struct Cars : CarFixture {
    // Compass-style angle in degrees: 0 faces +z and 90 faces +x, because x is passed as the first
    // argument of atan2. A forward of (-1, 0, 0) gives -90, so left turns read negative. The
    // result wraps at 180.
    static float heading(const GameObject* o) {
        const glm::vec3 f = o->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    // Drops y, so ramp height and suspension travel do not count: (3, 5, 4) to the origin is 5 m.
    static float flatDistance(glm::vec3 a, glm::vec3 b) {
        return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
    }
};

TEST_F(Cars, SettlesOnFourWheels) {
    floor();
    GameObject* c = car("Car", {0, 1.5f, 0});
    // Two seconds, enough to fall from 1.5 m and for the bounce to die out before the resting pose
    // is measured.
    steps(100);
    auto* cc = c->getComponent<CarController>();
    EXPECT_EQ(cc->wheelsOnGround(), 4);
    EXPECT_NEAR(cc->speed(), 0.0f, 0.05f);
    // up.y is the cosine of the tilt, so 0.999 allows about 2.5 degrees.
    EXPECT_NEAR(c->transform().up().y, 1.0f, 1e-3f);
    // Held on its suspension, the body clear of the road.
    EXPECT_GT(c->transform().position().y, 0.3f);
    EXPECT_LT(c->transform().position().y, 1.0f);
    EXPECT_NEAR(c->transform().position().x, 0.0f, 0.01f);
    EXPECT_NEAR(c->transform().position().z, 0.0f, 0.05f);
}

TEST_F(Cars, AcceleratesTurnsBothWaysAndStopsUnderBrake) {
    floor();
    GameObject* c = car("Car", {0, 1.0f, 0});
    auto* cc = c->getComponent<CarController>();
    // Lets the wheels take the weight first, so the 3 s below measure driving and not the drop.
    steps(50);
    cc->throttle = 1;
    steps(150);  // 3 s
    EXPECT_GT(cc->speed(), 10.0f);
    EXPECT_GT(c->transform().position().z, 15.0f);
    EXPECT_NEAR(c->transform().position().x, 0.0f, 0.5f);
    EXPECT_NEAR(heading(c), 0.0f, 2.0f);

    // Right (+x) under positive steer, then left under negative steer.
    cc->throttle = 0.5f;
    cc->steer = 1;
    steps(50);
    const float right = heading(c);
    EXPECT_GT(right, 15.0f);
    EXPECT_GT(c->transform().position().x, 1.0f);
    cc->steer = -1;
    // Twice as long as the right turn, because the car must first undo that turn. The bound is
    // relative: after reaching 40 degrees to the right it has to come below 10.
    steps(100);
    EXPECT_LT(heading(c), right - 30.0f);
    EXPECT_NEAR(c->transform().up().y, 1.0f, 0.1f);  // still on its wheels

    cc->steer = 0;
    cc->throttle = 0;
    cc->brake = 1;
    steps(200);
    // The two-sided bound also rejects a car that the held brake would push backwards.
    EXPECT_NEAR(cc->speed(), 0.0f, 0.3f);
    EXPECT_EQ(cc->wheelsOnGround(), 4);
}

// Runs each pedal in a fresh engine from just over 15 m/s, so no case inherits speed or position
// from the one before. Speed is signed: the reverse case must end between -10 and -1 m/s. For the
// brake, 15 m/s less about 10 m/s^2 for 1 s leaves some 5 m/s, under its limit of 7. The coast and
// handbrake bands meet at 12.5 without overlapping, so one cannot pass for the other.
TEST(CarPedals, FromSpeedEachPedalSlowsTheCarByItsOwnMeasure) {
    struct Case {
        const char* name;
        float throttle, brake, handbrake;
        float seconds;
        float minSpeed, maxSpeed;
    };
    const Case cases[] = {
        {"coast", 0, 0, 0, 1, 12.5f, 15.5f},      // rolling resistance only
        {"brake", 0, 1, 0, 1, -0.5f, 7.0f},       // about 10 m/s^2
        {"handbrake", 0, 0, 1, 1, 4.0f, 12.5f},   // rear wheels only
        {"reverse", -1, 0, 0, 4, -10.0f, -1.0f},  // brakes first, then backs up
    };
    // There is no fixture here, so the test registers the types and installs physics itself before
    // it builds objects.
    registerPlatformTypes(Registry::get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        installPhysics(e);
        GameObject* ground = e.createObject("Floor");
        // The slab is 1 m thick, so a centre at -0.5 puts the road surface at y = 0.
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {2000, 1, 2000};
        GameObject* o = e.createObject("Car");
        o->transform().setPosition({0, 1, 0});
        o->addComponent<Rigidbody>()->mass = 1200;
        auto* box = o->addComponent<BoxCollider>();
        box->size = {1.8f, 0.8f, 4.2f};
        box->center = {0, 0.6f, 0};
        auto* cc = o->addComponent<CarController>();
        cc->throttle = 1;
        while (cc->speed() < 15.0f && e.time() < 20) e.frame();
        // The run-up loop also ends after 20 s of engine time; this stops a car that never got up
        // to speed from being judged by the bands.
        ASSERT_GE(cc->speed(), 15.0f);
        // All three pedals are overwritten, which also takes off the full throttle of the run-up.
        cc->throttle = c.throttle;
        cc->brake = c.brake;
        cc->handbrake = c.handbrake;
        e.runSeconds(c.seconds);
        EXPECT_GT(cc->speed(), c.minSpeed);
        EXPECT_LT(cc->speed(), c.maxSpeed);
        EXPECT_NEAR(o->transform().up().y, 1.0f, 0.05f);
    }
}

TEST_F(Cars, SteeringLockFallsWithSpeed) {
    floor();
    GameObject* c = car("Car", {0, 1.0f, 0});
    auto* cc = c->getComponent<CarController>();
    cc->steer = 1;
    steps(50);
    const float standstill = cc->steerAngle();
    EXPECT_NEAR(standstill, cc->maxSteerAngle, 0.5f);
    // Straightens the wheels for the run-up, so the speed is not spent in a turning circle.
    cc->steer = 0;
    cc->throttle = 1;
    steps(300);
    ASSERT_GT(cc->speed(), 20.0f);
    cc->steer = 1;
    // Just 0.2 s, so the angle is read while the car is still near the speed asserted above.
    steps(10);
    // With a lock of 30 degrees at rest, the angle at speed would have to be under 22.5.
    EXPECT_LT(cc->steerAngle(), standstill * 0.75f);
}

TEST_F(Cars, AHeldCarDoesNotDriveAndReleasedItGoes) {
    floor();
    GameObject* c = car("Car", {0, 1.0f, 0});
    auto* cc = c->getComponent<CarController>();
    steps(50);
    auto* rb = c->getComponent<Rigidbody>();
    // A kinematic body is not moved by forces, which is why the position can be compared exactly
    // below, without a tolerance.
    rb->setKinematic(true);
    const glm::vec3 held = c->transform().position();
    cc->throttle = 1;
    steps(100);
    EXPECT_EQ(c->transform().position(), held);
    // The throttle has stayed at 1 during the hold, so the release alone has to set the car
    // moving.
    rb->setKinematic(false);
    steps(100);
    EXPECT_GT(c->transform().position().z, held.z + 3.0f);
}

TEST_F(Cars, ACarActivatedLaterDrives) {
    // Level scenes hold the drivable cars inactive and switch one on.
    floor();
    GameObject* c = car("Car", {0, 1.0f, 0});
    c->setActive(false);
    steps(20);
    // Still at the height of 1 m where it was made: an inactive car does not even fall.
    EXPECT_EQ(c->transform().position(), glm::vec3(0, 1, 0));
    c->setActive(true);
    auto* cc = c->getComponent<CarController>();
    cc->throttle = 1;
    steps(100);
    EXPECT_EQ(cc->wheelsOnGround(), 4);
    EXPECT_GT(c->transform().position().z, 5.0f);
    // Switched off while moving, with the throttle left at 1. After the second activation nothing
    // touches the pedals, so the car must pull away again on the value it kept.
    c->setActive(false);
    const glm::vec3 parked = c->transform().position();
    steps(20);
    c->setActive(true);
    steps(50);
    EXPECT_GT(c->transform().position().z, parked.z + 3.0f);
}

TEST_F(Cars, PlayerCarReadsTheMappedInputs) {
    floor();
    auto* input = new ScriptedInput;
    // The engine takes ownership of the source; the raw pointer stays usable for as long as the
    // engine keeps that source.
    engine.setInputSource(std::unique_ptr<InputSource>(input));
    VehicleSettings::playerTag = "Player";  // the game names the player's tag at start-up
    GameObject* c = car("Car", {0, 1.0f, 0});
    c->setTag("Player");
    // An untagged car in the same world, which shows that the mapped input reaches the tagged one
    // alone.
    GameObject* other = car("Other", {10, 1.0f, 0});
    steps(20);
    input->setAxis("throttle", 1);
    steps(100);
    EXPECT_GT(c->getComponent<CarController>()->speed(), 5.0f);
    EXPECT_NEAR(other->getComponent<CarController>()->speed(), 0.0f, 0.1f);
    input->setAxis("throttle", 0);
    input->hold("left");
    steps(25);
    EXPECT_LT(c->getComponent<CarController>()->steer, -0.99f);
    // Left is towards -x, hence a negative heading.
    EXPECT_LT(heading(c), -3.0f);
    input->release("left");
    input->hold("space");
    steps(1);
    // One step is enough: the handbrake goes straight to full, with no ramp.
    EXPECT_EQ(c->getComponent<CarController>()->handbrake, 1.0f);
}

TEST(VehicleInputMapper, WheelAndTiltSteerOnlyWhenTheirFlagIsSet) {
    registerPlatformTypes(Registry::get());
    Engine e;  // resets the static settings
    EXPECT_FALSE(VehicleSettings::steerByTilt);
    EXPECT_FALSE(VehicleSettings::steerByWheel);
    DefaultVehicleInput mapper;
    auto wheel = std::make_shared<ScriptedSteering>();
    auto tilt = std::make_shared<ScriptedSteering>();
    // Different sizes and opposite signs give each flag combination its own result, so a swapped
    // or ignored source shows up. With both flags set the values add: 0.5 - 0.25 = 0.25.
    wheel->value = 0.5f;
    tilt->value = -0.25f;
    mapper.setWheel(wheel);
    mapper.setTilt(tilt);
    Input in;
    in.setAxis("throttle", 0.7f);
    struct Case {
        bool byWheel, byTilt;
        float steer;
    };
    for (const Case c : {Case{false, false, 0.0f}, Case{true, false, 0.5f},
                         Case{false, true, -0.25f}, Case{true, true, 0.25f}}) {
        VehicleSettings::steerByWheel = c.byWheel;
        VehicleSettings::steerByTilt = c.byTilt;
        const VehicleCommand cmd = mapper.read(in);
        EXPECT_FLOAT_EQ(cmd.steer, c.steer);
        EXPECT_FLOAT_EQ(cmd.throttle, 0.7f);  // on-screen pedals always work
    }
    // The last case left both flags set, so the sum here is 0.25 + 1 = 1.25, clamped to 1.
    in.setKey("right", true);  // keyboard adds and the sum is clamped
    EXPECT_FLOAT_EQ(mapper.read(in).steer, 1.0f);
    // The flags are still true from the loop, so the checks below pass only if constructing
    // another engine clears them.
    Engine again;
    EXPECT_FALSE(VehicleSettings::steerByWheel);
    EXPECT_FALSE(VehicleSettings::steerByTilt);
}

// A closed loop: a 120 x 60 m rectangle with a ramp and a drop on the first straight.
struct Circuit : Cars {
    std::vector<Ref<GameObject>> points;
    // Appends to the path as it creates the object, so the order of the calls is the order of
    // driving.
    GameObject* waypoint(const std::string& name, glm::vec3 p) {
        GameObject* w = engine.createObject(name);
        w->transform().setPosition(p);
        points.emplace_back(w);
        return w;
    }
    // Lays eight waypoints in driving order; the leg from W7 back to W0 closes the loop. Call it
    // once, before handing points to a driver.
    void build() {
        floor();
        // Ramp rising 1.6 m over 10 m along +z, centred at z = 40 on x = 0.
        GameObject* ramp = box("Ramp", {0, 0.3f, 40}, {8, 1, 10.4f});
        // A negative pitch lifts the +z end. The 10.4 m slab at 9 degrees rises 10.4 * sin 9 = 1.6
        // m, and with its centre at 0.3 the near edge of the top lies about level with the road,
        // so the car meets no step.
        ramp->transform().setEulerAngles({-9, 0, 0});
        waypoint("W0", {0, 0, 10});
        waypoint("W1", {0, 1.3f, 43});  // ramp top: a jump
        waypoint("W2", {0, 0, 80});
        waypoint("W3", {0, 0, 110});
        waypoint("W4", {60, 0, 110});
        waypoint("W5", {60, 0, 0});
        waypoint("W6", {30, 0, -20});
        waypoint("W7", {0, 0, -10});
    }
};

TEST_F(Circuit, AIDriverCompletesTheLoopOverTheJump) {
    build();
    GameObject* c = car("Opponent", {0, 1.0f, 0});
    auto* ai = c->addComponent<AIDriver>();
    ai->setWaypoints(points);
    float maxAir = 0, maxOff = 0;
    int airborneSteps = 0;
    auto* cc = c->getComponent<CarController>();
    // Capped at 60 s of 50 steps, so a driver that gets lost fails the lap check instead of
    // hanging the test.
    for (int s = 0; s < 60 * 50 && ai->lapsCompleted() < 1; ++s) {
        steps(1);
        const glm::vec3 p = c->transform().position();
        if (cc->wheelsOnGround() == 0) {
            ++airborneSteps;
            maxAir = std::max(maxAir, p.y);
        }
        // Distance from the rectangle's outline (the path legs), in the ground plane.
        float off = 1e9f;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const glm::vec3 a = points[i]->transform().position();
            // The modulo joins the last waypoint to the first, so the closing leg counts as road
            // too.
            const glm::vec3 b = points[(i + 1) % points.size()]->transform().position();
            const glm::vec2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
            // Projects the car onto the leg and clamps to its ends. For a leg from (0, 80) to (0,
            // 110) and a car at (3, 95), t = 450 / 900 = 0.5, the nearest point is (0, 95) and the
            // distance 3 m. Neighbouring waypoints must differ in x or z, or this divides by zero.
            const float t = std::clamp(glm::dot(ap, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
            off = std::min(off, glm::length(ap - ab * t));
        }
        maxOff = std::max(maxOff, off);
    }
    EXPECT_EQ(ai->lapsCompleted(), 1);
    // The loop stops at the first completed lap, so each of the eight waypoints has been passed
    // once.
    EXPECT_EQ(ai->waypointsPassed(), 8);
    EXPECT_GT(airborneSteps, 5) << "the ramp threw the car into the air";
    EXPECT_LT(maxOff, 12.0f);
    EXPECT_EQ(ai->resets(), 0);
    EXPECT_NEAR(c->transform().up().y, 1.0f, 0.1f);
}

TEST_F(Circuit, AIDriverPutsAFlippedCarBackOnTheLastWaypoint) {
    build();
    GameObject* c = car("Opponent", {0, 1.0f, 0});
    auto* ai = c->addComponent<AIDriver>();
    ai->setWaypoints(points);
    steps(150);
    // The driver needs a waypoint behind it for the reset to have somewhere to go.
    ASSERT_GE(ai->waypointsPassed(), 1);
    c->transform().setPosition({200, 2, 200});
    c->transform().setEulerAngles({0, 0, 180});  // on its roof, far off course
    steps(200);
    // Exactly one: the car must recover from the single reset and not be put back again within the
    // 4 s.
    EXPECT_EQ(ai->resets(), 1);
    EXPECT_NEAR(c->transform().up().y, 1.0f, 0.1f);
    // The spot it was thrown to is about 256 m from this point, so 80 m tells a car back on the
    // first straight from one left there, with room for driving on after the reset.
    EXPECT_LT(flatDistance(c->transform().position(), {0, 0, 40}), 80.0f);
}

TEST_F(Cars, AIDriverBacksOutWhenStuckAgainstAWall) {
    floor();
    // Nose against the barrier beside the road; the path runs along it.
    box("Barrier", {3.2f, 1, 0}, {0.5f, 2, 100});
    GameObject* target = engine.createObject("Target");
    target->transform().setPosition({0, 0, 30});
    // Heading 90 faces the barrier. The nose is at x = 2.1 and the barrier's face at 2.95, so less
    // than a metre is free and the car cannot turn towards the target without backing up.
    GameObject* c = car("Opponent", {0, 1.0f, 0}, 90);
    auto* ai = c->addComponent<AIDriver>();
    // Without looping, the single waypoint is the end of the path and finished() can become true.
    ai->loop = false;
    ai->setWaypoints({Ref<GameObject>(target)});
    for (int s = 0; s < 20 * 50 && !ai->finished(); ++s) steps(1);
    EXPECT_TRUE(ai->finished());
    EXPECT_EQ(ai->reversals(), 1);
    EXPECT_LT(flatDistance(c->transform().position(), {0, 0, 30}), 10.0f);
}

TEST_F(Circuit, AIDriverWaitsWhileHeld) {
    build();
    GameObject* c = car("Opponent", {0, 1.0f, 0});
    c->addComponent<AIDriver>()->setWaypoints(points);
    steps(30);
    c->getComponent<Rigidbody>()->setKinematic(true);
    const glm::vec3 held = c->transform().position();
    // Four seconds without moving, as long as the flipped car above gets for its reset. A held car
    // must not be taken for a stuck one.
    steps(200);
    EXPECT_EQ(c->transform().position(), held);
    EXPECT_EQ(c->getComponent<AIDriver>()->resets(), 0);
    c->getComponent<Rigidbody>()->setKinematic(false);
    steps(100);
    EXPECT_GT(flatDistance(c->transform().position(), held), 5.0f);
}

// The driver steps on a copy of its waypoints' positions. Whatever moves, removes or replaces a
// waypoint between two steps shows in the next step: in where it steers, which waypoint it heads
// for, and the fall check (a car below the lowest waypoint by fallDepth is put back).
TEST_F(Cars, AIDriverSeesEveryChangeToItsWaypointsAtTheNextStep) {
    floor();
    GameObject* path = engine.createObject("Path");
    std::vector<Ref<GameObject>> points;
    for (int i = 0; i < 3; ++i) {
        GameObject* w = engine.createObject("W" + std::to_string(i), path);
        // The parent is still at the origin without rotation, so the waypoints stand 40, 80 and
        // 120 m straight ahead.
        w->transform().setPosition({0, 0, 40.0f * float(i + 1)});
        points.emplace_back(w);
    }
    auto point = [&](int i) { return points[std::size_t(i)].get(); };
    GameObject* c = car("Opponent", {0, 1.0f, 0});
    auto* cc = c->getComponent<CarController>();
    auto* ai = c->addComponent<AIDriver>();
    ai->loop = false;
    ai->setWaypoints(points);
    steps(20);
    ASSERT_EQ(ai->currentWaypoint(), 0);
    ASSERT_NEAR(cc->steer, 0.0f, 0.05f) << "straight at the first waypoint";

    enum Steer { Left, Straight, Right, Any };
    struct Step {
        const char* what;
        std::function<void()> change;
        Steer steer;
        int current, passed, resets;
    };
    // The rows run in order on the same car and path, and each starts from the state the previous
    // one left, so a row cannot be moved or removed alone. The three numbers are running totals,
    // not changes per row.
    const Step table[] = {
        {"the waypoint moves east",
         [&] {
             point(0)->transform().setPosition({30, 0, 40});
         },
         Right, 0, 0, 0},
        {"its parent turns: the waypoint swings round to the west",
         [&] {
             // Turning the parent by -90 about the origin carries (30, 0, 40) to (-40, 0, 30). The
             // waypoint itself is not touched, so the driver has to notice a change made to its
             // parent.
             path->transform().setEulerAngles({0, -90, 0});
         },
         Left, 0, 0, 0},
        {"its parent moves east",
         [&] {
             // Takes the waypoint from x = -40 to x = 40, back to the car's right.
             path->transform().translate({80, 0, 0});
         },
         Right, 0, 0, 0},
        {"teleported back behind the start: it still heads for its waypoint",
         [&] {
             // A reset made by the test does not count in the driver's resets, nor does it change
             // the current waypoint.
             cc->resetTo({0, 1, -30}, quatFromEuler({0, 0, 0}));
         },
         Right, 0, 0, 0},
        {"the waypoint is removed: it stands for the car, so it is passed at once",
         [&] { engine.destroyImmediate(point(0)); }, Any, 1, 1, 0},
        {"the list replaced: it heads for the new first waypoint",
         [&] {
             GameObject* e = engine.createObject("East");
             e->transform().setPosition({80, 0, 0});
             GameObject* lowW = engine.createObject("Low");
             lowW->transform().setPosition({-80, 0, 200});
             // A new list starts again at index 0, while the count of passed waypoints carries on
             // from 1.
             ai->setWaypoints({Ref<GameObject>(e), Ref<GameObject>(lowW)});
         },
         Right, 0, 1, 0},
        {"the list assigned anew",
         [&] {
             // Writes the field directly instead of calling setWaypoints, and the driver must see
             // that as well. The swap puts the waypoint at x = -80 first, so the steer changes
             // sign.
             ai->waypoints = {ai->waypoints[1], ai->waypoints[0]};
         },
         Left, 0, 1, 0},
        {"a waypoint moved far down, then the car dropped below the first height",
         [&] {
             // With the lowest waypoint at -100, a car at -30 is not below it and no reset may
             // happen. The next row raises the waypoint again, and the same car then counts as
             // fallen.
             engine.find("East")->transform().setPosition({80, -100, 0});
             cc->resetTo({0, -30, -30}, quatFromEuler({0, 0, 0}));
         },
         Any, 0, 1, 0},
        {"the waypoint back up: now the car has fallen and is put on the last waypoint",
         [&] {
             engine.find("East")->transform().setPosition({80, 0, 0});
         },
         Any, 1, 1, 1},
        {"a path of waypoints at the root, the first straight ahead",
         [&] {
             GameObject* a = engine.createObject("A");
             // The same x as East and 100 m further along +z, so a car standing at East and facing
             // +z needs no steer. The second waypoint is 45 degrees to the right from there, which
             // gives the next row its turn.
             a->transform().setPosition({80, 0, 100});
             GameObject* b = engine.createObject("B");
             b->transform().setPosition({180, 0, 100});
             ai->setWaypoints({Ref<GameObject>(a), Ref<GameObject>(b)});
         },
         Straight, 0, 1, 1},
        {"the first removed: passed at once", [&] { engine.destroyImmediate(engine.find("A")); },
         Right, 1, 2, 1},
    };
    for (const Step& k : table) {
        k.change();
        // A single step, so a change noticed any later than the next step fails its row.
        steps(1);
        if (k.steer == Right) EXPECT_GT(cc->steer, 0.3f) << k.what;
        if (k.steer == Left) EXPECT_LT(cc->steer, -0.3f) << k.what;
        if (k.steer == Straight) EXPECT_NEAR(cc->steer, 0.0f, 0.05f) << k.what;
        EXPECT_EQ(ai->currentWaypoint(), k.current) << k.what;
        EXPECT_EQ(ai->waypointsPassed(), k.passed) << k.what;
        EXPECT_EQ(ai->resets(), k.resets) << k.what;
    }
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

struct AirControl : Cars {
    // The player's car dropped from high up: some seconds in the air.
    GameObject* dropped(ScriptedInput*& input) {
        floor();
        input = new ScriptedInput;
        // The engine owns the source, and the caller gets the raw pointer through the reference
        // parameter to press keys with.
        engine.setInputSource(std::unique_ptr<InputSource>(input));
        GameObject* c = car("Car", {0, 20.0f, 0});
        auto* cc = c->getComponent<CarController>();
        cc->playerControlled = true;
        cc->axleHeight = 0.55f;  // rays from inside the body, as the game's cars have them
        cc->suspensionRestLength = 0.5f;
        steps(10);  // off the ground for 0.2 s: airborne
        return c;
    }
    // The y of the unit forward vector is the sine of the pitch: 0.5 reads as 30 degrees. The
    // clamp is needed because rounding can push it just past 1, where asin returns NaN.
    static float pitch(const GameObject* o) {  // nose up positive, degrees
        return glm::degrees(std::asin(std::clamp(o->transform().forward().y, -1.0f, 1.0f)));
    }
    // Negated because the right vector points downwards when the right side drops: a y of -0.5
    // reads as +30.
    static float roll(const GameObject* o) {  // right side down positive
        return glm::degrees(std::asin(std::clamp(-o->transform().right().y, -1.0f, 1.0f)));
    }
};

TEST_F(AirControl, InTheAirTheDrivingKeysPitchAndRollTheCar) {
    struct Case {
        const char* key;
        float pitchSign, rollSign;
    };
    const Case cases[] = {{"up", -1, 0}, {"down", 1, 0}, {"right", 0, 1}, {"left", 0, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        ScriptedInput* input = nullptr;
        GameObject* c = dropped(input);
        ASSERT_TRUE(c->getComponent<CarController>()->airborne());
        input->hold(k.key);
        steps(25);  // 0.5 s: 3 rad/s^2 turns it about 20 degrees
        const float p = pitch(c), r = roll(c);
        // Multiplying by the expected sign lets one bound serve both directions: -21 degrees with
        // sign -1 becomes 21, while a turn the wrong way becomes negative and fails.
        if (k.pitchSign != 0) EXPECT_GT(p * k.pitchSign, 10.0f);
        if (k.rollSign != 0) EXPECT_GT(r * k.rollSign, 10.0f);
        EXPECT_LT(std::abs(k.pitchSign != 0 ? r : p), 3.0f) << "only about the asked axis";
        // The engine outlives the cases and dropped() builds a new car and floor each time, so the
        // old ones have to go or they would pile up in the same place.
        engine.destroyImmediate(c);
        engine.destroyImmediate(engine.find("Floor"));
    }
}

// A car leaves a lip tipping forward; with no key held, and always when a driver steers it,
// it turns in the air towards the ground below it, so it meets it on its wheels.
TEST_F(AirControl, WithoutKeysEveryCarTurnsTowardsTheGroundBelowIt) {
    struct Case {
        const char* what;
        bool player;
        float noseDownSpin;  // rad/s as it leaves
        float slopeDeg;      // the ground falls away ahead by this much
    };
    const Case cases[] = {
        {"the player's car tipping forward over flat ground", true, 1.2f, 0},
        {"a driver's car tipping forward over flat ground", false, 1.2f, 0},
        {"the player's car over ground falling away ahead", true, 0, 15},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedInput* input = nullptr;
        GameObject* c = dropped(input);
        GameObject* ground = engine.find("Floor");
        // A positive pitch lowers the +z side, so the road drops away in front of the car.
        ground->transform().setEulerAngles({k.slopeDeg, 0, 0});
        auto* cc = c->getComponent<CarController>();
        cc->playerControlled = k.player;
        c->getComponent<Rigidbody>()->setAngularVelocity({k.noseDownSpin, 0, 0});
        steps(5);
        const float early = pitch(c);
        // By now the car has fallen for about 1.3 s, some 8 m of its 20 m drop.
        steps(50);  // 1 s on, still well above the ground
        ASSERT_TRUE(cc->airborne());
        // Uncorrected, 1.2 rad/s over 1.1 s would put the nose about 75 degrees down, far outside
        // the 4 allowed. Over the slope the target is not level but 15 degrees nose down.
        EXPECT_NEAR(pitch(c), -k.slopeDeg, 4.0f) << "pitch " << early << " deg just after the lip";
        EXPECT_LT(std::abs(roll(c)), 2.0f);
        // The angle alone could be right by chance while the car swings through it, so the spin
        // must have nearly died out too.
        EXPECT_LT(glm::length(c->getComponent<Rigidbody>()->angularVelocity()), 0.3f)
            << "still turning";
        engine.destroyImmediate(c);
        engine.destroyImmediate(ground);
    }
}

// A long flight onto flat road: the car lands on its wheels and drives on at nearly the speed
// it flew at, instead of slamming its body down and losing the speed to the road.
TEST_F(AirControl, AHardFlatLandingKeepsTheCarsSpeed) {
    ScriptedInput* input = nullptr;
    GameObject* c = dropped(input);
    auto* rb = c->getComponent<Rigidbody>();
    rb->setVelocity({0, -2, 22});
    float fastestFall = 0;
    // Ends at the first wheel contact, or after 3 s if there is none.
    for (int i = 0; i < 150 && !(c->getComponent<CarController>()->wheelsOnGround() > 0); ++i) {
        steps(1);
        // Falling speed is negative y velocity, so the sign is turned to keep the largest as a
        // maximum.
        fastestFall = std::max(fastestFall, -rb->velocity().y);
    }
    ASSERT_GT(fastestFall, 12.0f) << "the drop is a hard one";
    steps(50);  // a second after touchdown
    // At most 2 of the 22 m/s may be lost, with no throttle applied to win any back.
    EXPECT_GT(rb->velocity().z, 20.0f) << "the landing took the speed";
    EXPECT_GT(c->transform().up().y, 0.97f);
    EXPECT_EQ(c->getComponent<CarController>()->wheelsOnGround(), 4);
}

TEST_F(AirControl, WithoutKeysTheCarStaysLevelAndOnTheGroundTheKeysDoNotTipIt) {
    ScriptedInput* input = nullptr;
    GameObject* c = dropped(input);
    steps(50);
    EXPECT_LT(std::abs(pitch(c)), 2.0f);
    EXPECT_LT(std::abs(roll(c)), 2.0f);
    steps(250);  // landed and settled
    ASSERT_EQ(c->getComponent<CarController>()->wheelsOnGround(), 4)
        << "y " << c->transform().position().y << " up.y " << c->transform().up().y;
    // In the air these two keys would roll and pitch the car. With four wheels down they must not,
    // so only the small lean from driving is allowed.
    input->hold("right");
    input->hold("down");
    steps(50);
    EXPECT_LT(std::abs(roll(c)), 5.0f);
    EXPECT_GT(c->transform().up().y, 0.98f);
}

}  // namespace
}  // namespace qv::test
