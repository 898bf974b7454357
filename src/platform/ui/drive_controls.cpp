/*
 * Turns on-screen buttons, a draggable wheel and device tilt into driving input.
 * readOnScreenDrive() folds the held buttons into one result per call. The wheel keeps its own
 * angle, changed by drags and by the spring in update(), and steer() scales it to -1 to 1.
 * WheelSteering and TiltSteering look up their source on each read and give 0 when it is absent.
 */
#include "platform/ui/drive_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/window/tilt_source.h"

namespace qv {

namespace {

float wrapDegrees(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a <= -180.0f) a += 360.0f;
    // The result lies above -180 and up to 180. A finger going from 170 to -170 degrees gives
    // -340, which becomes 20, the short way round.
    return a;
}
}  // namespace

void DriveAction::set(std::string name) {
    struct Named {
        const char* name;
        Kind kind;
    };
    static constexpr Named kNames[] = {{"steerLeft", Kind::SteerLeft},
                                       {"steerRight", Kind::SteerRight},
                                       {"accelerate", Kind::Accelerate},
                                       {"brake", Kind::Brake},
                                       {"handbrake", Kind::Handbrake}};
    name_ = std::move(name);
    kind_ = Kind::Unknown;
    // A name that matches nothing leaves the kind Unknown, which start() logs and
    // readOnScreenDrive() ignores.
    for (const Named& n : kNames)
        if (name_ == n.name) kind_ = n.kind;
}

void DriveButton::start() {
    if (action.kind() == DriveAction::Kind::Unknown)
        log::errorf("DriveButton on '{}': unknown action '{}'", gameObject().name(), action.name());
}

void DriveButton::describe(ClassInfo<DriveButton>& c) {
    c.field("action", &DriveButton::action);
}

OnScreenDrive readOnScreenDrive(const ComponentList<DriveButton>& buttons) {
    OnScreenDrive d;
    float left = 0, right = 0;
    buttons.forEach([&](const DriveButton& b) {
        if (!b.isActiveAndEnabled()) return;
        // Set before the held test, so buttons count as present even when nobody touches them.
        d.buttonsPresent = true;
        if (!b.held()) return;
        switch (b.action.kind()) {
            case DriveAction::Kind::SteerLeft:
                left = 1;
                break;
            case DriveAction::Kind::SteerRight:
                right = 1;
                break;
            case DriveAction::Kind::Accelerate:
                d.throttle = 1;
                break;
            case DriveAction::Kind::Brake:
                d.brake = 1;
                break;
            case DriveAction::Kind::Handbrake:
                d.handbrake = true;
                break;
            case DriveAction::Kind::Unknown:
                break;
        }
    });
    // Each side is 0 or 1 however many buttons ask for it, so two left buttons still give -1 and
    // left with right gives 0.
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
    // The dead zone is a cut, not a rescale: with the defaults 4 degrees reads 0 and 5 reads
    // 5/180, about 0.028. The maxAngle test avoids dividing by zero.
    if (std::abs(angle_) < deadZone || maxAngle <= 0) return 0.0f;
    return std::clamp(angle_ / maxAngle, -1.0f, 1.0f);
}

void SteeringWheel::onPointerDown(const PointerEvent& e) {
    if (holder_ != 0) return;  // one finger turns it
    // The offset keeps pointer id 0 apart from the 0 that means free.
    holder_ = e.pointerId + 1000;
    grabAngle_ = pointerAngle(e.position);
}

void SteeringWheel::onPointerDrag(const PointerEvent& e) {
    if (holder_ != e.pointerId + 1000) return;
    const float a = pointerAngle(e.position);
    // Follow the finger round by the smallest turn, so the wheel can pass half a turn.
    setAngle(angle_ + wrapDegrees(a - grabAngle_));
    // Moving the grab point on with each drag drops any turn past the lock: a finger 30 degrees
    // beyond it that comes back 30 leaves the wheel 30 short of full lock.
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
    // The last step lands on 0 instead of swinging past it. At 360 degrees per second and 1/60 s a
    // step is 6, so 10 goes to 4 and then 0.
    setAngle(std::abs(angle_) <= step ? 0.0f : angle_ - std::copysign(step, angle_));
}

void SteeringWheel::describe(ClassInfo<SteeringWheel>& c) {
    c.field("maxAngle", &SteeringWheel::maxAngle)
        .field("returnSpeed", &SteeringWheel::returnSpeed)
        .field("deadZone", &SteeringWheel::deadZone);
}

float WheelSteering::steer() const {
    const UISystem* ui = engine_.system<UISystem>();
    if (!ui) return 0.0f;
    const SteeringWheel* w =
        ui->steeringWheels().find([](const SteeringWheel& s) { return s.isActiveAndEnabled(); });
    return w ? w->steer() : 0.0f;
}

float TiltSteering::steer() const {
    const TiltSource* t = engine_.service<TiltSource>();
    if (!t) return 0.0f;
    const auto a = t->acceleration();
    // No reading from the sensor also counts as straight.
    return a ? tiltSteer(*a, fullLockDegrees, deadZoneDegrees) : 0.0f;
}

}  // namespace qv
