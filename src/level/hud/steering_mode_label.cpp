#include "level/hud/steering_mode_label.h"

#include "platform/core/reflection.h"
#include "platform/ui/graphic.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

std::string steeringModeLabel(bool steerByTilt, bool steerByWheel) {
    if (steerByTilt) return "Steering: Tilt";
    if (steerByWheel) return "Steering: Wheel";
    return "Steering: Buttons";
}

void SteeringModeLabel::update() {
    if (modetext)
        modetext->setText(
            steeringModeLabel(VehicleSettings::steerByTilt, VehicleSettings::steerByWheel));
}

void SteeringModeLabel::describe(ClassInfo<SteeringModeLabel>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"modetext"});
    c.field("modetext", &SteeringModeLabel::modetext);
}

}  // namespace qv
