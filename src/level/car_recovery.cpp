#include "level/car_recovery.h"

#include <algorithm>
#include <cmath>

#include "game_data/saved_data.h"
#include "level/course/course_builder.h"
#include "level/hud/stunt_counter.h"
#include "level/replay/race_recorder.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/input.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/checkpoint.h"
#include "platform/vehicle/key_bindings.h"

namespace qv {

namespace {
constexpr float kGridStart = 14.0f;   // where the course's grid begins along the path
constexpr float kBeforeRamp = 30.0f;  // a reset near a gap lands this far before its ramp
constexpr float kDropHeight = 0.9f;   // above the road, as the grid places cars
}  // namespace

bool CarRecovery::resetPose(const glm::vec3& position, glm::vec3& outPosition,
                            glm::quat& outRotation) const {
    if (!course_ || course_->path().samples().empty()) return false;
    const CoursePath& path = course_->path();
    float s = path.samples()[std::size_t(path.nearest(position))].s;
    // Over a gap or on the ramp that leads to one, the car goes back to run up again.
    for (const CourseKicker& k : path.kickers())
        if (k.gap > 0 && s > k.s - 5.0f && s < k.s + k.length + k.gap + 5.0f) s = k.s - kBeforeRamp;
    s = std::min(s, course_->finishDistance() - finishMargin);
    s = std::max(s, kGridStart);
    const PathSample at = path.at(s);
    outPosition = at.centre + glm::vec3(0, kDropHeight, 0);
    outRotation = glm::angleAxis(std::atan2(at.forward.x, at.forward.z), glm::vec3(0, 1, 0));
    return true;
}

void CarRecovery::resetNow() {
    auto* car = gameObject().getComponent<CarController>();
    glm::vec3 p;
    glm::quat r;
    if (!car) return;
    if (const auto checkpoint = lastCheckpoint(gameObject())) {
        p = checkpoint->position;
        r = checkpoint->rotation;
    } else if (!resetPose(transform().position(), p, r)) {
        return;
    }
    // Never onto another car: step back along the road until there is room.
    const glm::vec3 back = r * glm::vec3(0, 0, -1);
    for (int tries = 0; tries < 8; ++tries) {
        bool clear = true;
        for (const auto& o : others)
            if (const GameObject* g = o.get(); g && g != &gameObject() && g->activeInHierarchy() &&
                                               glm::length(g->transform().position() - p) < 5.0f)
                clear = false;
        if (clear) break;
        p += back * 7.0f;
    }
    car->resetTo(p, r);
    if (heldScore_ < 0) heldScore_ = StuntCounter::scoreadd;
    holdFor_ = 0;
    troubleFor_ = 0;
    ++resets_;
}

bool CarRecovery::inTrouble(const CarController& car) const {
    const glm::vec3 pos = transform().position();
    // Over the top of a loop or a corkscrew's roll a car is upside down on its wheels, and
    // the piece holds it to its surface: that is the ride, not trouble.
    if (course_->onStuntTrack(pos)) return false;
    const glm::vec3 up = transform().up();
    if (up.y < 0.3f) return true;  // on its roof or its side
    if (car.airborne()) return false;
    const CoursePath& path = course_->path();
    float away = 0;
    const PathSample& near = path.samples()[std::size_t(path.nearest(pos, &away))];
    const float half = near.width * 0.5f;
    if (away > half + fieldMargin) return true;                       // out in the field
    if (pos.y < near.centre.y - 4.0f) return true;                    // fell off a raised section
    if (std::abs(car.speed()) < 3.0f && underTheRoad()) return true;  // fell off and got under
    if (std::abs(car.speed()) > 1.0f) return false;
    // Stopped at the edge of the road, or across it: wedged on the rail.
    const glm::vec3 f = transform().forward();
    const float along = glm::dot(glm::normalize(glm::vec2(f.x, f.z) + glm::vec2(1e-6f)),
                                 glm::normalize(glm::vec2(near.forward.x, near.forward.z)));
    return away > half - 2.0f || along < 0.5f;
}

// The road's own surface straight above the car: it fell off a raised stretch or a ramp and
// crept in under the deck.
bool CarRecovery::underTheRoad() const {
    const PhysicsWorld* world = engine().system<PhysicsWorld>();
    const auto* car = gameObject().getComponent<CarController>();
    if (!world || !car) return false;
    const auto hit = world->raycast(transform().position() + glm::vec3(0, 0.3f, 0),
                                    glm::vec3(0, 1, 0), 8.0f, car->body());
    return hit && hit->collider && hit->collider->compareTag(tags::kRoad);
}

void CarRecovery::update() {
    const float dt = float(engine().deltaTime());
    auto* car = gameObject().getComponent<CarController>();
    // The reset key counts in the frame it goes down or not at all. A replay presses it for
    // the run it plays back, and the keyboard then plays no part.
    const bool replaying = engine().system<ReplayPauses>() != nullptr;
    const bool pressed = resetPressed_ || (!replaying && activeKeyBindings().pressed(
                                                             engine().input(), DriveAction::Reset));
    resetPressed_ = false;
    if (!car || !course_ || course_->path().samples().empty() || dt <= 0) return;
    if (heldScore_ >= 0) {
        // The drop back onto the road is no stunt.
        StuntCounter::scoreadd = heldScore_;
        holdFor_ += dt;
        if ((car->wheelsOnGround() >= 3 && holdFor_ > 0.3f) || holdFor_ > 2.0f) heldScore_ = -1;
    }
    const Rigidbody* rb = car->body();
    if (!rb || rb->isKinematic()) {  // held for the countdown or at the finish
        troubleFor_ = 0;
        return;
    }
    // A driver on this car (autodrive) comes back the way the player would: this reset, at
    // the same moments, or when the driver finds itself lost.
    AIDriver* ai = gameObject().getComponent<AIDriver>();
    if (ai && !ai->isActiveAndEnabled()) ai = nullptr;
    if (ai) ai->deferResets = true;
    troubleFor_ = inTrouble(*car) ? troubleFor_ + dt : 0.0f;
    if (pressed || troubleFor_ > troubleSeconds || (ai && ai->resetWanted())) {
        // A reset the player asked for is part of the run as much as the keys are; the others
        // follow from the race itself and come again in a replay by themselves.
        if (pressed)
            if (auto* recorder = engine().system<RaceRecorder>()) recorder->noteReset();
        resetNow();
        if (ai) ai->rejoinPath();
    }
}

void CarRecovery::onDisable() {
    if (auto* ai = gameObject().getComponent<AIDriver>()) ai->deferResets = false;
}

void CarRecovery::lateUpdate() {
    if (heldScore_ >= 0) StuntCounter::scoreadd = heldScore_;
}

void CarRecovery::describe(ClassInfo<CarRecovery>& c) {
    c.field("troubleSeconds", &CarRecovery::troubleSeconds)
        .field("fieldMargin", &CarRecovery::fieldMargin)
        .field("finishMargin", &CarRecovery::finishMargin);
}

}  // namespace qv
