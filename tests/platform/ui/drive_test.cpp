#include "platform/ui/drive_controls.h"
#include "platform/window/tilt_source.h"
#include "ui_fixture.h"

namespace qv::test {
namespace {

class DriveTest : public UiTest {
protected:
    void SetUp() override {
        // The default on-screen controls: steer pads bottom-left, pedals bottom-right.
        pad("SteerLeft", "steerLeft", {20, 560});
        pad("SteerRight", "steerRight", {200, 560});
        pad("Brake", "brake", {900, 560});
        pad("Accelerate", "accelerate", {1100, 560});
    }
    DriveButton* pad(const std::string& name, const std::string& action, glm::vec2 at) {
        auto* d = element(name, nullptr, at, {150, 150})->addComponent<DriveButton>();
        d->action = action;
        return d;
    }
    static glm::vec2 centre(glm::vec2 at) { return at + glm::vec2(75); }
    float axis(const char* n) { return engine->input().axis(n); }
};

TEST_F(DriveTest, OnScreenControlsSetSteerAndThrottle) {
    struct Step {
        const char* what;
        std::vector<glm::vec2> fingers;
        float steer, throttle, brake;
    };
    const Step steps[] = {
        {"nothing held", {}, 0, 0, 0},
        {"accelerate", {centre({1100, 560})}, 0, 1, 0},
        {"accelerate and steer left", {centre({1100, 560}), centre({20, 560})}, -1, 1, 0},
        {"steer right alone", {centre({200, 560})}, 1, 0, 0},
        {"both steer pads cancel", {centre({20, 560}), centre({200, 560})}, 0, 0, 0},
        {"brake", {centre({900, 560})}, 0, 0, 1},
        {"a finger on empty screen", {{640, 100}}, 0, 0, 0},
    };
    for (const Step& s : steps) {
        input->touches.clear();
        engine->frame();  // lift every finger
        for (std::size_t i = 0; i < s.fingers.size(); ++i)
            input->touch(static_cast<int>(i), s.fingers[i], Touch::Phase::Began);
        engine->frame();
        EXPECT_FLOAT_EQ(axis("steer"), s.steer) << s.what;
        EXPECT_FLOAT_EQ(axis("throttle"), s.throttle) << s.what;
        EXPECT_FLOAT_EQ(axis("brake"), s.brake) << s.what;
    }
    // The mouse drives them alike; releasing lets go.
    input->touches.clear();
    input->mouse = centre({1100, 560});
    input->mouseDown = true;
    engine->frame();
    EXPECT_FLOAT_EQ(axis("throttle"), 1);
    input->mouseDown = false;
    engine->frame();
    EXPECT_FLOAT_EQ(axis("throttle"), 0);
}

TEST_F(DriveTest, ControlsAddToWhatTheSourceSets) {
    input->axes["steer"] = 0.5f;  // a gamepad stick, or a script
    engine->frame();
    EXPECT_FLOAT_EQ(axis("steer"), 0.5f);
    input->touch(1, centre({200, 560}), Touch::Phase::Began);
    engine->frame();
    EXPECT_FLOAT_EQ(axis("steer"), 1.0f);  // clamped
    input->touches.clear();
    engine->frame();
    EXPECT_FLOAT_EQ(axis("steer"), 0.5f);  // the source's value again, not lost
    input->axes["steer"] = -0.25f;
    engine->frame();
    EXPECT_FLOAT_EQ(axis("steer"), -0.25f);
}

TEST_F(DriveTest, HiddenControlsLetGoAndLeaveTheAxesAlone) {
    input->touch(1, centre({1100, 560}), Touch::Phase::Began);
    engine->frame();
    ASSERT_FLOAT_EQ(axis("throttle"), 1);
    // The steering mode switch hides the pad panel while a finger is still on it.
    for (const char* n : {"SteerLeft", "SteerRight", "Brake", "Accelerate"})
        engine->find(n)->setActive(false);
    engine->frame();
    EXPECT_FLOAT_EQ(axis("throttle"), 0);
    input->axes["throttle"] = 0.7f;
    engine->frame();
    EXPECT_FLOAT_EQ(axis("throttle"), 0.7f);
}

// The system keeps the pads in a list as they come and go: a pad removed while a finger holds it
// lets go of its axis at once, the others still count.
TEST_F(DriveTest, APadRemovedWhileHeldLetsGo) {
    DriveButton* extra = pad("Handbrake", "handbrake", {600, 300});
    input->touch(1, centre({1100, 560}), Touch::Phase::Began);
    input->touch(2, centre({20, 560}), Touch::Phase::Began);
    input->touch(3, centre({600, 300}), Touch::Phase::Began);
    engine->frame();
    ASSERT_FLOAT_EQ(axis("throttle"), 1);
    ASSERT_FLOAT_EQ(axis("handbrake"), 1);
    engine->destroyImmediate(engine->find("Accelerate"));
    engine->destroy(&extra->gameObject());
    engine->frame();
    EXPECT_FLOAT_EQ(axis("throttle"), 0);
    EXPECT_FLOAT_EQ(axis("handbrake"), 0);
    EXPECT_FLOAT_EQ(axis("steer"), -1) << "the pad still held";
    // A pad made during play counts from its first frame.
    pad("Accelerate2", "accelerate", {1100, 300});
    input->touch(4, centre({1100, 300}), Touch::Phase::Began);
    engine->frame();
    EXPECT_FLOAT_EQ(axis("throttle"), 1);
}

// The action is resolved from its name when it is set, from scene data or from code.
TEST_F(DriveTest, ActionsSetFromSceneDataOrCodeTakeEffect) {
    buildFromJson(*engine, R"({"objects": [
      {"id": "p", "name": "Pedal", "parent": null, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
          "pivot": [0, 0], "anchoredPosition": [600, 300], "sizeDelta": [150, 150]}},
        {"type": "Image"},
        {"type": "DriveButton", "fields": {"action": "brake"}}]}
    ]})");
    GameObject* pedal = engine->find("Pedal");
    ASSERT_TRUE(pedal);
    pedal->transform().setParent(&canvasObj->transform(), false);
    input->touch(1, centre({600, 300}), Touch::Phase::Began);
    engine->frame();
    EXPECT_FLOAT_EQ(axis("brake"), 1);
    auto* d = pedal->getComponent<DriveButton>();
    EXPECT_EQ(d->action.name(), "brake");
    d->action = "handbrake";
    engine->frame();
    EXPECT_FLOAT_EQ(axis("brake"), 0);
    EXPECT_FLOAT_EQ(axis("handbrake"), 1);
}

TEST_F(UiTest, SteeringWheelTurnsWithTheFingerAndSpringsBack) {
    GameObject* w = element("Wheel", nullptr, {100, 400}, {200, 200});  // centre 200,500
    auto* wheel = w->addComponent<SteeringWheel>();
    wheel->maxAngle = 180;
    wheel->returnSpeed = 360;
    engine->frame();
    WheelSteering source(*engine);
    // Grab at the top, drag round to the right side: a quarter turn clockwise.
    input->touch(4, {200, 420}, Touch::Phase::Began);
    engine->frame();
    input->touch(4, {260, 440}, Touch::Phase::Moved);
    engine->frame();
    input->touch(4, {280, 500}, Touch::Phase::Moved);
    engine->frame();
    EXPECT_NEAR(wheel->angle(), 90, 0.5);
    EXPECT_NEAR(source.steer(), 0.5f, 0.01f);
    EXPECT_NEAR(w->transform().localEulerAngles().z, 90, 0.5) << "drawn turned";
    // On round past half a turn: held at full lock.
    for (glm::vec2 p : {glm::vec2(200, 580), glm::vec2(120, 500), glm::vec2(200, 420)}) {
        input->touch(4, p, Touch::Phase::Moved);
        engine->frame();
    }
    EXPECT_FLOAT_EQ(wheel->angle(), 180);
    EXPECT_FLOAT_EQ(source.steer(), 1.0f);
    // Let go: back to straight at 360 degrees a second (1/60 s frames).
    input->touch(4, {200, 420}, Touch::Phase::Ended);
    engine->runSeconds(0.25);
    EXPECT_NEAR(wheel->angle(), 90, 7);
    engine->runSeconds(0.3);
    EXPECT_FLOAT_EQ(wheel->angle(), 0);
    EXPECT_FLOAT_EQ(source.steer(), 0);
    // A second finger cannot take it from the first.
    input->touch(1, {200, 420}, Touch::Phase::Began);
    input->touch(2, {200, 580}, Touch::Phase::Began);
    engine->frame();
    input->touch(2, {120, 500}, Touch::Phase::Moved);
    engine->frame();
    EXPECT_FLOAT_EQ(wheel->angle(), 0);
}

TEST(Tilt, RollFromTheAccelerometer) {
    struct Case {
        float roll;
        float lean;  // degrees the device leans back, which must not steer
        float steer;
    };
    const Case cases[] = {
        {0, 0, 0},       {1.5f, 0, 0}, {16, 0, 0.5f},  {30, 0, 1},    {50, 0, 1},
        {-16, 0, -0.5f}, {-90, 0, -1}, {16, 60, 0.5f}, {-30, 75, -1},
    };
    for (const Case& c : cases) {
        const float r = glm::radians(c.roll), l = glm::radians(c.lean);
        // Up, turned by the roll in the screen plane, then tipped back by the lean.
        const glm::vec3 up(-std::sin(r), std::cos(r) * std::cos(l), std::cos(r) * std::sin(l));
        EXPECT_NEAR(tiltRollDegrees(up * 9.81f), c.roll, 1e-3) << c.roll << " lean " << c.lean;
        EXPECT_NEAR(tiltSteer(up * 9.81f, 30, 2), c.steer, 1e-4) << c.roll << " lean " << c.lean;
    }
    EXPECT_EQ(tiltRollDegrees(glm::vec3(0)), 0);  // free fall reads nothing
}

TEST(Tilt, ScriptedSourceFeedsTheSteeringSource) {
    Engine engine;
    TiltSteering steering(engine);
    EXPECT_EQ(steering.steer(), 0) << "no sensor: straight";
    auto tilt = std::make_shared<ScriptedTilt>();
    engine.provide<TiltSource>(tilt);
    EXPECT_EQ(steering.steer(), 0) << "a sensor with no reading yet";
    tilt->setRoll(-45);
    EXPECT_FLOAT_EQ(steering.steer(), -1);
    tilt->setRoll(9);
    EXPECT_NEAR(steering.steer(), 0.25f, 1e-4);
    tilt->remove();
    EXPECT_EQ(steering.steer(), 0);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST_F(DriveTest, AnUnknownActionIsReportedOnceAndDoesNothing) {
    auto sink = std::make_shared<CaptureSink>();
    log::addSink(sink);
    pad("Nitro", "nitro", {600, 300});
    input->touch(1, centre({600, 300}), Touch::Phase::Began);
    engine->runFrames(5);
    log::removeSink(sink);
    EXPECT_EQ(sink->count("DriveButton on 'Nitro': unknown action 'nitro'"), 1);
    for (const char* a : {"steer", "throttle", "brake", "handbrake"}) EXPECT_EQ(axis(a), 0) << a;
}

}  // namespace
}  // namespace qv::test
