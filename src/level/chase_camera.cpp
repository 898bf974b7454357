/*
 * Places the camera in two steps: update finds the car and its rigid body and eases the roll from
 * sideways speed, and lateUpdate uses both to set position and rotation. lateUpdate derives a
 * wanted place from damped heading and height, passes it through comfortable for obstacles and
 * terrain, and blends towards the car's own frame by follow_. heading_, height_ and pulledIn_
 * carry the undisturbed values into the next frame, so a moved camera does not feed back into the
 * smoothing. Without a car or a rigid body the camera stays where it is.
 */
#include "level/chase_camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "game_data/saved_data.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/vehicle/car_controller.h"

namespace qv {

float lerpClamped(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Turns the short way round: from 350 to 10 the remainder is -340, which becomes +20. The result
// is not wrapped, so it ends at 370.
float lerpAngle(float a, float b, float t) {
    float delta = std::fmod(b - a, 360.0f);
    if (delta < 0) delta += 360.0f;
    if (delta > 180.0f) delta -= 360.0f;
    return a + delta * std::clamp(t, 0.0f, 1.0f);
}

void ChaseCamera::describe(ClassInfo<ChaseCamera>& c) {
    c.field("playerCar", &ChaseCamera::playerCar)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("heightOffset", &ChaseCamera::heightOffset)
        .field("heightDamping", &ChaseCamera::heightDamping)
        .field("rotationDamping", &ChaseCamera::rotationDamping)
        .field("useSmoothRotation", &ChaseCamera::useSmoothRotation);
}

void ChaseCamera::start() {
    terrain_ = engine().findObjectOfType<Terrain>();
    if (!playerCar) {
        auto* car = engine().findObjectOfType<CarController>();
        // Not final: update goes on looking by tag until a car turns up.
        if (!car) return;
        playerCar = &car->gameObject();
    }
    playerRigid_ = playerCar->getComponent<Rigidbody>();
}

glm::vec3 ChaseCamera::comfortable(const glm::vec3& target, const glm::vec3& wanted) const {
    glm::vec3 at = wanted;
    PhysicsWorld* world = engine().system<PhysicsWorld>();
    // Along the ray from the look-at point to `to`: as far as the first thing in the way allows.
    auto reach = [&](const glm::vec3& to, bool& blocked) {
        const glm::vec3 ray = to - target;
        const float length = glm::length(ray);
        blocked = false;
        if (!world || length <= kNearest) return to;
        // The ray runs past the wanted place by the margin, so a wall just behind it counts too:
        // with length 6, a hit at 6.1 gives 5.8.
        auto hit = world->raycast(target, ray, length + kObstacleMargin, playerRigid_.get());
        if (!hit) return to;
        blocked = true;
        return target +
               ray / length * std::max(kNearest, std::min(length, hit->distance - kObstacleMargin));
    };
    bool blocked = false;
    at = reach(wanted, blocked);
    if (blocked && glm::distance(at, target) < kLiftBelow) {
        // Something right behind the car (an opponent pushing, a rail it backed into): a camera
        // pulled that close would sit in the car's own roof, so look down from above its tail.
        glm::vec3 back = wanted - target;
        // Only the horizontal direction counts for the tail offset; a camera straight above the
        // target has none, and the lift is then purely upward.
        back.y = 0;
        const float len = glm::length(back);
        back = len > 1e-3f ? back / len : glm::vec3(0);
        bool over = false;
        const glm::vec3 lifted = reach(target + back * kLiftBack + glm::vec3(0, kLiftUp, 0), over);
        // The lifted place went through the same ray test, so it may be cut short as well; it wins
        // only when it ends up further from the target.
        if (glm::distance(lifted, target) > glm::distance(at, target)) at = lifted;
    }
    if (const Terrain* t = terrain_.get()) {
        const glm::vec3 origin = t->transform().position();
        // Runs last, so it also corrects a place the rays chose. The height is sampled relative to
        // the terrain's origin: origin 10 and sample 2 keep the camera at 12.4 or higher.
        at.y = std::max(
            at.y, origin.y + t->sampleHeight(at.x - origin.x, at.z - origin.z) + kAboveGround);
    }
    return at;
}

void ChaseCamera::update() {
    if (!playerCar) {
        GameObject* tagged = engine().findWithTag(tags::kPlayer);
        if (!tagged) return;
        playerCar = tagged;
    }
    // Fetched every frame so that a changed car or body is picked up; a missing body clears the
    // reference, which also stops lateUpdate.
    Rigidbody* body = playerCar->getComponent<Rigidbody>();
    if (playerRigid_.get() != body) playerRigid_ = body;
    if (!body) return;
    const glm::vec3 v = playerCar->transform().inverseTransformDirection(body->velocity());
    const float dt = static_cast<float>(engine().deltaTime());
    // The slide is limited to kMaxTilt here and to the smaller kMaxRoll only when applied, so
    // tiltAngle_ can go beyond the visible roll.
    tiltAngle_ = lerpClamped(tiltAngle_, std::clamp(-v.x, -kMaxTilt, kMaxTilt), 2.0f * dt);
}

void ChaseCamera::lateUpdate() {
    if (!playerCar || !playerRigid_) return;
    Transform& car = playerCar->transform();
    Transform& cam = transform();
    const float dt = static_cast<float>(engine().deltaTime());
    const glm::vec3 velocity = playerRigid_->velocity();
    const glm::vec3 local = car.inverseTransformDirection(velocity);
    const float s = glm::length(velocity) * kSpeedFactor;
    const glm::vec3 carPos = car.position();

    const auto* controller = playerCar->getComponent<CarController>();
    // An up.y below 0.8 is a tilt of more than about 37 degrees; needing two wheels down keeps a
    // car tumbling through the air out of this mode.
    const bool tilted =
        car.up().y < kFollowBelow && controller && controller->wheelsOnGround() >= 2;
    // At 4 per second the full swing takes a quarter of a second either way.
    follow_ = std::clamp(follow_ + (tilted ? dt : -dt) * kFollowRate, 0.0f, 1.0f);

    float wantedHeading = car.eulerAngles().y;
    const float wantedHeight = carPos.y + height;
    // While the camera is pulled in, its own yaw and height are not the formulas' any more.
    float heading = pulledIn_ ? heading_ : cam.eulerAngles().y;
    float currentHeight = pulledIn_ ? height_ : cam.position().y;

    // Replaces the field's value each frame while smoothing is on: s = 20 gives 1.5, and s = 40 or
    // more gives 3.
    if (useSmoothRotation) rotationDamping = lerpClamped(0.0f, 3.0f, s / 40.0f);
    // Reversing faster than about 3.3 units per second turns the goal by half a turn.
    if (local.z * kSpeedFactor < -10.0f) wantedHeading = car.eulerAngles().y + 180.0f;
    // Upside down the car's yaw reads half a turn off: the formulas wait until it is level.
    if (follow_ <= 0) {
        heading = lerpAngle(heading, wantedHeading, rotationDamping * dt);
        // The drop fades out with speed: -1 at rest, -0.5 at s = 10, none from s = 20.
        const float drop = lerpClamped(-1.0f, 0.0f, s / 20.0f);
        currentHeight = lerpClamped(currentHeight, wantedHeight + drop, heightDamping * dt);
    }

    const float h = glm::radians(heading);
    // Heading 0 puts the camera at lower z than the car, heading 90 at lower x.
    const glm::vec3 wanted(carPos.x - std::sin(h) * distance, currentHeight,
                           carPos.z - std::cos(h) * distance);
    const glm::vec3 target(carPos.x, carPos.y + heightOffset, carPos.z);
    const glm::vec3 placed = comfortable(target, wanted);
    heading_ = heading;
    height_ = currentHeight;
    // The exact comparison works because comfortable returns the wanted place unchanged when
    // neither an obstacle nor the terrain interferes.
    pulledIn_ = placed != wanted || follow_ > 0;
    if (follow_ > 0) {
        const glm::vec3 up = car.up();
        const glm::vec3 behind = carPos - car.forward() * distance + up * height;
        const glm::vec3 over = carPos + up * heightOffset;
        // At a small follow_ this is almost the ordinary place, so entering and leaving the car's
        // frame shows no jump.
        cam.setPosition(glm::mix(placed, behind, follow_));
        cam.lookAt(glm::mix(target, over, follow_),
                   glm::normalize(glm::mix(glm::vec3(0, 1, 0), up, follow_)));
        return;
    }
    cam.setPosition(placed);
    cam.lookAt(target);
    // Roll goes in after lookAt, which sets the whole rotation; the yaw left here is where the
    // next frame's heading starts unless the camera was moved.
    glm::vec3 e = cam.eulerAngles();
    e.z = std::clamp(tiltAngle_, -kMaxRoll, kMaxRoll);
    cam.setEulerAngles(e);
}

}  // namespace qv
