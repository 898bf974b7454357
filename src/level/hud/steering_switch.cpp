#include "level/hud/steering_switch.h"

#include "platform/core/reflection.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {
namespace {

// The two flags a press at `position` writes, and the position after it.
struct SteeringStep {
    bool steerByTilt;
    bool steerByWheel;
    int next;
};

SteeringStep steeringStepFrom(int position) {
    switch (position) {
        case 0:
            return {false, false, 1};  // default on-screen controls
        case 1:
            return {false, true, 2};  // steering wheel
        default:
            return {true, false, 0};  // tilt; any stray value rejoins the ring here
    }
}

}  // namespace

void SteeringSwitch::start() {
    carContrlSwitch = 0;
}

void SteeringSwitch::onButtonPress() {
    const SteeringStep step = steeringStepFrom(carContrlSwitch);
    // The flags are global to the package; they are written once per listed car, so a level
    // that lists no cars changes no setting while the ring still turns.
    for (std::size_t i = 0; i < player.size(); ++i) {
        VehicleSettings::steerByTilt = step.steerByTilt;
        VehicleSettings::steerByWheel = step.steerByWheel;
    }
    carContrlSwitch = step.next;
}

void SteeringSwitch::describe(ClassInfo<SteeringSwitch>& c) {
    c.field("player", &SteeringSwitch::player)
        .method("onButtonPress", &SteeringSwitch::onButtonPress);
}

}  // namespace qv
