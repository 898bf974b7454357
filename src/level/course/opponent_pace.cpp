#include "level/course/opponent_pace.h"

#include <algorithm>
#include <cmath>

#include "level/course/course_progress.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"

namespace qv {

void OpponentPace::start() {
    if (auto* ai = gameObject().getComponent<AIDriver>()) {
        baseCruise_ = ai->cruiseSpeed;
        baseCorner_ = ai->cornerSpeed;
        baseJump_ = ai->jumpSpeed;
        based_ = true;
    }
}

void OpponentPace::fixedUpdate() {
    auto* ai = gameObject().getComponent<AIDriver>();
    auto* car = gameObject().getComponent<CarController>();
    const Rigidbody* rb = car ? car->body() : nullptr;
    if (!ai || !car || !rb || !based_ || rb->isKinematic() || !ai->isActiveAndEnabled()) return;

    // Pace: by the gap along the course to the player's car.
    const auto* mine = gameObject().getComponent<CourseProgress>();
    const CourseProgress* theirs = nullptr;
    for (const auto& p : players)
        if (GameObject* o = p.get(); o && o->activeInHierarchy())
            if ((theirs = o->getComponent<CourseProgress>())) break;
    share_ = 1.0f;
    if (mine && theirs) {
        const float gap = mine->distance() - theirs->distance();
        const float over = std::max(std::abs(gap) - freeGap, 0.0f) / std::max(bandMetres, 1.0f);
        const float t = std::min(over, 1.0f);
        share_ = gap > 0 ? 1.0f + (slowestShare - 1.0f) * t : 1.0f + (quickestShare - 1.0f) * t;
    }
    // Straights take the whole share; bends a third of it, and the run-up to a jump none of a
    // gain (a faster jump would overshoot its landing).
    ai->cruiseSpeed = baseCruise_ * share_;
    ai->cornerSpeed = baseCorner_ * (1.0f + (share_ - 1.0f) / 3.0f);
    ai->jumpSpeed = baseJump_ * std::min(share_, 1.0f);

    // Room: the nearest car ahead within a car's width of this one's line.
    const glm::vec3 me = transform().position();
    const glm::vec3 fwd = transform().forward(), right = transform().right();
    const float mySpeed = car->speed();
    float nearest = lookAhead, side = 0, closing = 0;
    for (const auto& r : rivals) {
        GameObject* o = r.get();
        if (!o || o == &gameObject() || !o->activeInHierarchy()) continue;
        const glm::vec3 d = o->transform().position() - me;
        const float ahead = glm::dot(d, fwd), across = glm::dot(d, right);
        if (ahead <= 0 || ahead >= nearest || std::abs(across) > carWidth) continue;
        nearest = ahead;
        side = across;
        float theirSpeed = 0;
        if (const auto* other = o->getComponent<CarController>()) theirSpeed = other->speed();
        closing = mySpeed - theirSpeed;
    }
    if (nearest >= lookAhead) return;
    const float urgency = 1.0f - nearest / lookAhead;
    // Round it on the side away from it (right when dead ahead).
    const float away = side > 0.2f ? -1.0f : 1.0f;
    car->steer = std::clamp(car->steer + away * 0.5f * urgency, -1.0f, 1.0f);
    if (closing > 0 && nearest < lookAhead * 0.5f) {
        // Too close to get round: match its speed instead of hitting it.
        car->throttle = std::min(car->throttle, 0.2f);
        if (nearest < 5.0f && closing > 2.0f) car->brake = std::max(car->brake, 0.5f);
    }
}

void OpponentPace::describe(ClassInfo<OpponentPace>& c) {
    c.field("slowestShare", &OpponentPace::slowestShare)
        .field("quickestShare", &OpponentPace::quickestShare)
        .field("bandMetres", &OpponentPace::bandMetres)
        .field("freeGap", &OpponentPace::freeGap)
        .field("lookAhead", &OpponentPace::lookAhead)
        .field("carWidth", &OpponentPace::carWidth);
}

}  // namespace qv
