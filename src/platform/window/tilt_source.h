#pragma once
// Device tilt for steering. The window layer provides one (engine.provide<TiltSource>) from a
// device accelerometer or a gamepad's motion sensor when SDL offers one; tests use ScriptedTilt.
#include <glm/glm.hpp>
#include <optional>

namespace qv {

class TiltSource {
public:
    virtual ~TiltSource() = default;
    // Acceleration in m/s^2 in the device's axes as the player holds it in landscape: x to the
    // right of the screen, y up the screen, z out of the screen towards the player. At rest it
    // reads the reaction to gravity (about 9.81 upwards). Empty when no sensor is present.
    virtual std::optional<glm::vec3> acceleration() const = 0;
};

// Roll of the device in degrees, turned clockwise (right) positive, from an acceleration.
float tiltRollDegrees(const glm::vec3& accel);
// Steering -1 .. 1 from an acceleration: full lock at `fullLockDegrees`, straight inside
// `deadZoneDegrees`.
float tiltSteer(const glm::vec3& accel, float fullLockDegrees = 30.0f,
                float deadZoneDegrees = 2.0f);

class ScriptedTilt : public TiltSource {
public:
    void set(const glm::vec3& accel) { accel_ = accel; }
    // Holds the device turned by `degrees` (clockwise positive) with gravity in the screen plane.
    void setRoll(float degrees);
    void remove() { accel_.reset(); }
    std::optional<glm::vec3> acceleration() const override { return accel_; }

private:
    std::optional<glm::vec3> accel_;
};

}  // namespace qv
