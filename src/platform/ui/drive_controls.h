#pragma once
// On-screen driving controls. Touch and the mouse press them alike (every pointer counts), and
// several can be held at once with several fingers. The UISystem reads them every frame, right
// after input is polled, and feeds the vehicle input axes "steer" (-1 left .. 1 right),
// "throttle" (0..1) and "brake" (0..1), and the key "handbrake" state, see readOnScreenDrive().
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/pointer.h"

namespace qv {

class Engine;

// A held control: "steerLeft", "steerRight", "accelerate", "brake" or "handbrake".
class DriveButton : public Behaviour, public PointerHandler {
public:
    std::string action = "accelerate";

    bool held() const { return holders_ > 0; }

    void onPointerDown(const PointerEvent&) override { ++holders_; }
    void onPointerUp(const PointerEvent&) override { holders_ = holders_ > 0 ? holders_ - 1 : 0; }
    void onDisable() override { holders_ = 0; }
    static void describe(ClassInfo<DriveButton>& c);

private:
    int holders_ = 0;
};

// A wheel turned by dragging around its centre. Its angle (degrees, clockwise positive) turns the
// object's transform about z for drawing; released, it returns to straight at returnSpeed.
class SteeringWheel : public Behaviour, public PointerHandler {
public:
    float maxAngle = 180.0f;      // angle at full lock, either way
    float returnSpeed = 360.0f;   // degrees per second back to straight when released
    float deadZone = 5.0f;        // degrees that still read as straight

    float angle() const { return angle_; }
    float steer() const;  // -1 .. 1
    bool held() const { return holder_ != 0; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onDisable() override;
    void update() override;
    static void describe(ClassInfo<SteeringWheel>& c);

private:
    float pointerAngle(glm::vec2 screenPos) const;
    void setAngle(float a);
    float angle_ = 0;
    float grabAngle_ = 0, grabWheel_ = 0;
    int holder_ = 0;  // pointer id + 1000 while held (0: free)
};

// What the on-screen controls ask for this frame.
struct OnScreenDrive {
    float steer = 0;     // buttons: -1, 0, 1; wheel: its steer()
    float throttle = 0;  // 0 or 1
    float brake = 0;     // 0 or 1
    bool handbrake = false;
    bool buttonsPresent = false;  // some active DriveButton exists
    bool wheelPresent = false;    // some active SteeringWheel exists
};
// Steering source: by default the buttons; the wheel when `byWheel`; tilt (`tiltSteer`) when
// `byTilt` (tilt wins when both are set, as the vehicle settings read them).
OnScreenDrive readOnScreenDrive(Engine& engine, bool byWheel, bool byTilt, float tiltSteer);

}  // namespace qv
