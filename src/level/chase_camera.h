#pragma once
// The follow camera on the main camera rig: behind the car at `distance`, with damped heading
// and height, a drop of one unit at rest, a swing to the front while reversing, and a sideways
// roll from the car's slide (clamped to 10 degrees). All smoothing uses scaled frame time, so
// the camera stands still while the game is paused.
// Comfort on top of those formulas: a ray from the car's look-at point to the camera pulls the
// camera in, just short of whatever stands between (an opponent, a rail, a prop, a hill), and the
// camera never goes under the terrain. The formulas run on their own heading and height, so the
// camera is back on them the first frame the view is clear; on open road nothing changes. With
// something right behind the car the camera looks down from over the car's tail instead of
// sitting in its roof.
// On a loop, a corkscrew or a half-pipe's wall (the car tilted far over, on its wheels) the
// camera swings into the car's own frame, behind it and over its roof as the car sees it, and
// swings back once the car is level, onto the heading and height the formulas had on the way in.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class GameObject;
class Rigidbody;
class Terrain;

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
    static constexpr float kObstacleMargin = 0.3f;  // metres kept from what the ray hit
    static constexpr float kNearest = 1.0f;         // closest to the look-at point it comes
    static constexpr float kAboveGround = 0.4f;     // lowest height over the terrain
    // Pulled closer than kLiftBelow, the camera rises over the car's tail instead.
    static constexpr float kLiftBelow = 3.0f;
    static constexpr float kLiftBack = 1.2f, kLiftUp = 3.2f;
    // Tilted further than this (the car's up against the world's) on its wheels: the car's frame.
    static constexpr float kFollowBelow = 0.8f;
    static constexpr float kFollowRate = 4.0f;  // per second, into and out of the car's frame

    void start() override;
    void update() override;
    void lateUpdate() override;

    float tiltAngle() const { return tiltAngle_; }
    Rigidbody* playerRigid() const { return playerRigid_.get(); }
    // Whether this frame's camera was moved off the formulas' place (pulled in or lifted).
    bool pulledIn() const { return pulledIn_; }
    // 0 on the formulas, 1 in the car's own frame.
    float carFrameShare() const { return follow_; }

    static void describe(ClassInfo<ChaseCamera>& c);

private:
    // The camera's place after the formulas, moved in front of anything hiding the car and
    // above the terrain.
    glm::vec3 comfortable(const glm::vec3& target, const glm::vec3& wanted) const;

    Ref<Rigidbody> playerRigid_;
    Ref<Terrain> terrain_;
    float tiltAngle_ = 0.0f;
    // The formulas' own heading and height, used in place of the camera's while it is moved.
    float heading_ = 0.0f, height_ = 0.0f;
    bool pulledIn_ = false;
    float follow_ = 0.0f;
};

// Lerp with t clamped to 0..1; LerpAngle wraps b - a into -180..180 first.
float lerpClamped(float a, float b, float t);
float lerpAngle(float a, float b, float t);

}  // namespace qv
