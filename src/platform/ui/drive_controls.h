#pragma once
// On-screen driving controls. Touch and the mouse press them alike (every pointer counts), and
// several can be held at once with several fingers. The UISystem reads them every frame, right
// after input is polled, and feeds the vehicle input axes "steer" (-1 left .. 1 right),
// "throttle" (0..1), "brake" (0..1) and "handbrake" (0..1), adding to what the keyboard, gamepad
// or a script put there. The wheel and tilt reach the vehicle input mapper as steering sources.
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/pointer.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

class Engine;
template <class T>
class ComponentList;

// What a DriveButton does: "steerLeft", "steerRight", "accelerate", "brake" or "handbrake",
// named in scene data and resolved from the name once, when it is set, so that reading the
// controls each frame compares no strings.
class DriveAction {
public:
    enum class Kind : std::uint8_t { Unknown, SteerLeft, SteerRight, Accelerate, Brake, Handbrake };
    DriveAction() = default;
    explicit DriveAction(std::string name) { set(std::move(name)); }
    DriveAction& operator=(std::string name) {
        set(std::move(name));
        return *this;
    }
    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }

private:
    void set(std::string name);
    std::string name_;
    Kind kind_ = Kind::Unknown;
};
template <>
struct FieldCodec<DriveAction> {
    static bool decode(const Json& j, DriveAction& v, FieldContext& ctx) {
        std::string name;
        if (!FieldCodec<std::string>::decode(j, name, ctx)) return false;
        v = std::move(name);
        return true;
    }
};

// A held control.
class DriveButton : public Behaviour, public PointerHandler {
public:
    DriveAction action{"accelerate"};

    bool held() const { return holders_ > 0; }

    void onPointerDown(const PointerEvent&) override { ++holders_; }
    void onPointerUp(const PointerEvent&) override { holders_ = holders_ > 0 ? holders_ - 1 : 0; }
    void onDisable() override { holders_ = 0; }
    void start() override;  // reports an unknown action once
    static void describe(ClassInfo<DriveButton>& c);

private:
    int holders_ = 0;
};

// A wheel turned by dragging around its centre. Its angle (degrees, clockwise positive) turns the
// object's transform about z for drawing; released, it returns to straight at returnSpeed.
class SteeringWheel : public Behaviour, public PointerHandler {
public:
    float maxAngle = 180.0f;     // angle at full lock, either way
    float returnSpeed = 360.0f;  // degrees per second back to straight when released
    float deadZone = 5.0f;       // degrees that still read as straight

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

// What the on-screen buttons ask for this frame.
struct OnScreenDrive {
    float steer = 0;     // -1, 0 or 1 (both held: 0)
    float throttle = 0;  // 0 or 1
    float brake = 0;     // 0 or 1
    bool handbrake = false;
    bool buttonsPresent = false;  // some active DriveButton exists
};
OnScreenDrive readOnScreenDrive(const ComponentList<DriveButton>& buttons);

// The on-screen wheel as a steering source for the vehicle input mapper (used while
// steer-by-wheel is set): the first active SteeringWheel the engine's UISystem knows, straight
// when there is none (or no UISystem, which alone turns a wheel).
class WheelSteering : public SteeringSource {
public:
    explicit WheelSteering(Engine& engine) : engine_(engine) {}
    float steer() const override;

private:
    Engine& engine_;
};

// Device tilt as a steering source (used while steer-by-tilt is set): reads the engine's
// TiltSource service; straight when there is no sensor.
class TiltSteering : public SteeringSource {
public:
    explicit TiltSteering(Engine& engine) : engine_(engine) {}
    float steer() const override;
    float fullLockDegrees = 30.0f;
    float deadZoneDegrees = 2.0f;

private:
    Engine& engine_;
};

}  // namespace qv
