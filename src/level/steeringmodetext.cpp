#include "level/steeringmodetext.h"

#include "platform/core/reflection.h"
#include "platform/ui/graphic.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

std::string steeringModeLabel(bool steerByTilt, bool steerByWheel) {
    if (steerByTilt) return "Steering: Tilt";
    if (steerByWheel) return "Steering: Wheel";
    return "Steering: Buttons";
}

void steeringmodetext::update() {
    if (modetext)
        modetext->setText(
            steeringModeLabel(VehicleSettings::steerByTilt, VehicleSettings::steerByWheel));
}

void steeringmodetext::describe(ClassInfo<steeringmodetext>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"modetext"});
    c.field("modetext", &steeringmodetext::modetext);
}

}  // namespace qv
