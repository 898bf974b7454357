#pragma once
// The follow camera on the main camera rig: behind the car at `distance`, with damped heading
// and height, a drop of one unit at rest, a swing to the front while reversing, and a sideways
// roll from the car's slide (clamped to 10 degrees). All smoothing uses scaled frame time, so
// the camera stands still while the game is paused.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class GameObject;
class Rigidbody;

class ChaseCamera : public Behaviour {
public:
    Ref<GameObject> playerCar;  // the followed car (its transform); set by the level controller
    float distance = 6.0f;
    float height = 2.0f;
    float heightOffset = 0.75f;
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
    bool useSmoothRotation = true;

    static constexpr float kSpeedFactor = 3.0f;
    static constexpr float kMaxTilt = 35.0f;
    static constexpr float kMaxRoll = 10.0f;

    void start() override;
    void update() override;
    void lateUpdate() override;

    float tiltAngle() const { return tiltAngle_; }
    Rigidbody* playerRigid() const { return playerRigid_.get(); }

    static void describe(ClassInfo<ChaseCamera>& c);

private:
    Ref<Rigidbody> playerRigid_;
    float tiltAngle_ = 0.0f;
};

// Lerp with t clamped to 0..1; LerpAngle wraps b - a into -180..180 first.
float lerpClamped(float a, float b, float t);
float lerpAngle(float a, float b, float t);

}  // namespace qv
