/*
 * Blends one frame's axes, bound keys and optional steering devices into a VehicleCommand.
 * Contributions to one control are summed first and clamped last, so opposite keys cancel and
 * stacked inputs saturate. The static flags decide whether a fitted wheel or tilt source counts.
 */
#include "platform/vehicle/vehicle_input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/key_bindings.h"

namespace qv {

bool VehicleSettings::steerByTilt = false;
bool VehicleSettings::steerByWheel = false;
std::string VehicleSettings::playerTag;

void VehicleSettings::registerSlots() {
    StaticSlots::add(steerByTilt, false);
    StaticSlots::add(steerByWheel, false);
    StaticSlots::add(activeKeyBindings(), KeyBindings::defaults());
}

VehicleCommand DefaultVehicleInput::read(const Input& in) const {
    VehicleCommand c;
    const KeyBindings& keys = activeKeyBindings();
    float throttle = in.axis("throttle");
    // The brake key lowers the throttle and leaves c.brake to its axis. With the axis at 0.4, the
    // throttle key gives 1.4, clamped to 1.
    if (keys.held(in, DriveAction::Throttle)) throttle += 1;
    if (keys.held(in, DriveAction::Brake)) throttle -= 1;
    float steer = in.axis("steer");
    const bool left = keys.held(in, DriveAction::SteerLeft);
    const bool right = keys.held(in, DriveAction::SteerRight);
    if (left) steer -= 1;
    if (right) steer += 1;
    // Tests the raw axis, not the sum, so a held key never counts as analogue.
    const bool analogue = std::abs(in.axis("steer")) >= 0.05f ||
                          (VehicleSettings::steerByWheel && wheel_) ||
                          (VehicleSettings::steerByTilt && tilt_);
    c.digitalSteer = !analogue;
    if (VehicleSettings::steerByWheel && wheel_) steer += wheel_->steer();
    if (VehicleSettings::steerByTilt && tilt_) steer += tilt_->steer();
    float handbrake = in.axis("handbrake");
    if (keys.held(in, DriveAction::Handbrake)) handbrake = 1;
    c.throttle = std::clamp(throttle, -1.0f, 1.0f);
    c.steer = std::clamp(steer, -1.0f, 1.0f);
    c.brake = std::clamp(in.axis("brake"), 0.0f, 1.0f);
    c.handbrake = std::clamp(handbrake, 0.0f, 1.0f);
    return c;
}

const VehicleInput& playerVehicleInput(const Engine& engine) {
    if (const VehicleInput* custom = engine.service<VehicleInput>()) return *custom;
    // Lives until the program ends, so the returned reference stays valid; being const, it can be
    // given no wheel or tilt.
    static const DefaultVehicleInput fallback;
    return fallback;
}

}  // namespace qv
