#include "platform/ui/drive_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/window/tilt_source.h"

namespace qv {

namespace {
constexpr const char* kActions[] = {"steerLeft", "steerRight", "accelerate", "brake", "handbrake"};

float wrapDegrees(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a <= -180.0f) a += 360.0f;
    return a;
}
}  // namespace

void DriveButton::start() {
    if (std::find(std::begin(kActions), std::end(kActions), action) == std::end(kActions))
        log::errorf("DriveButton on '{}': unknown action '{}'", gameObject().name(), action);
}

void DriveButton::describe(ClassInfo<DriveButton>& c) {
    c.field("action", &DriveButton::action);
}

OnScreenDrive readOnScreenDrive(Engine& engine) {
    OnScreenDrive d;
    float left = 0, right = 0;
    for (DriveButton* b : engine.findObjectsOfType<DriveButton>()) {
        if (!b->isActiveAndEnabled()) continue;
        d.buttonsPresent = true;
        if (!b->held()) continue;
        const std::string& a = b->action;
        if (a == "steerLeft") {
            left = 1;
        } else if (a == "steerRight") {
            right = 1;
        } else if (a == "accelerate") {
            d.throttle = 1;
        } else if (a == "brake") {
            d.brake = 1;
        } else if (a == "handbrake") {
            d.handbrake = true;
        }
    }
    d.steer = right - left;
    return d;
}

// --- steering wheel --------------------------------------------------------------------------

float SteeringWheel::pointerAngle(glm::vec2 p) const {
    const RectTransform* rt = gameObject().getComponent<RectTransform>();
    const glm::vec2 c = rt ? rt->screenRect().center() : glm::vec2(0);
    const glm::vec2 d = p - c;
    // Straight up is 0, clockwise on screen (y down) is positive.
    return glm::degrees(std::atan2(d.x, -d.y));
}

void SteeringWheel::setAngle(float a) {
    angle_ = std::clamp(a, -maxAngle, maxAngle);
    glm::vec3 e = transform().localEulerAngles();
    e.z = angle_;
    transform().setLocalEulerAngles(e);
}

float SteeringWheel::steer() const {
    if (std::abs(angle_) < deadZone || maxAngle <= 0) return 0.0f;
    return std::clamp(angle_ / maxAngle, -1.0f, 1.0f);
}

void SteeringWheel::onPointerDown(const PointerEvent& e) {
    if (holder_ != 0) return;  // one finger turns it
    holder_ = e.pointerId + 1000;
    grabAngle_ = pointerAngle(e.position);
}

void SteeringWheel::onPointerDrag(const PointerEvent& e) {
    if (holder_ != e.pointerId + 1000) return;
    const float a = pointerAngle(e.position);
    // Follow the finger round by the smallest turn, so the wheel can pass half a turn.
    setAngle(angle_ + wrapDegrees(a - grabAngle_));
    grabAngle_ = a;
}

void SteeringWheel::onPointerUp(const PointerEvent& e) {
    if (holder_ == e.pointerId + 1000) holder_ = 0;
}

void SteeringWheel::onDisable() {
    holder_ = 0;
    setAngle(0);
}

void SteeringWheel::update() {
    if (holder_ != 0 || angle_ == 0.0f) return;
    // Springs back in real time, so it also settles while the game is slowed.
    const float step = returnSpeed * static_cast<float>(engine().unscaledDeltaTime());
    setAngle(std::abs(angle_) <= step ? 0.0f : angle_ - std::copysign(step, angle_));
}

void SteeringWheel::describe(ClassInfo<SteeringWheel>& c) {
    c.field("maxAngle", &SteeringWheel::maxAngle)
        .field("returnSpeed", &SteeringWheel::returnSpeed)
        .field("deadZone", &SteeringWheel::deadZone);
}

float WheelSteering::steer() const {
    for (SteeringWheel* w : engine_.findObjectsOfType<SteeringWheel>())
        if (w->isActiveAndEnabled()) return w->steer();
    return 0.0f;
}

float TiltSteering::steer() const {
    const TiltSource* t = engine_.service<TiltSource>();
    if (!t) return 0.0f;
    const auto a = t->acceleration();
    return a ? tiltSteer(*a, fullLockDegrees, deadZoneDegrees) : 0.0f;
}

}  // namespace qv
