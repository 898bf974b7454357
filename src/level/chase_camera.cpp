#include "level/chase_camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "game_data/saved_data.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"

namespace qv {

float lerpClamped(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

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
    if (!playerCar) {
        auto* car = engine().findObjectOfType<CarController>();
        if (!car) return;
        playerCar = &car->gameObject();
    }
    playerRigid_ = playerCar->getComponent<Rigidbody>();
}

void ChaseCamera::update() {
    if (!playerCar) {
        GameObject* tagged = engine().findWithTag(tags::kPlayer);
        if (!tagged) return;
        playerCar = tagged;
    }
    Rigidbody* body = playerCar->getComponent<Rigidbody>();
    if (playerRigid_.get() != body) playerRigid_ = body;
    if (!body) return;
    const glm::vec3 v = playerCar->transform().inverseTransformDirection(body->velocity());
    const float dt = static_cast<float>(engine().deltaTime());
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

    float wantedHeading = car.eulerAngles().y;
    const float wantedHeight = carPos.y + height;
    float heading = cam.eulerAngles().y;
    float currentHeight = cam.position().y;

    if (useSmoothRotation) rotationDamping = lerpClamped(0.0f, 3.0f, s / 40.0f);
    if (local.z * kSpeedFactor < -10.0f) wantedHeading = car.eulerAngles().y + 180.0f;
    heading = lerpAngle(heading, wantedHeading, rotationDamping * dt);
    const float drop = lerpClamped(-1.0f, 0.0f, s / 20.0f);
    currentHeight = lerpClamped(currentHeight, wantedHeight + drop, heightDamping * dt);

    const float h = glm::radians(heading);
    cam.setPosition(
        {carPos.x - std::sin(h) * distance, currentHeight, carPos.z - std::cos(h) * distance});
    cam.lookAt({carPos.x, carPos.y + heightOffset, carPos.z});
    glm::vec3 e = cam.eulerAngles();
    e.z = std::clamp(tiltAngle_, -kMaxRoll, kMaxRoll);
    cam.setEulerAngles(e);
}

}  // namespace qv
