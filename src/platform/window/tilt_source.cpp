#include "platform/window/tilt_source.h"

#include <algorithm>
#include <cmath>

namespace qv {

float tiltRollDegrees(const glm::vec3& a) {
    // Turning the device clockwise swings the measured "up" towards the screen's left (-x). The
    // part of up in the y-z plane stays whatever the device's lean back, so lean does not steer.
    const float inPlane = std::sqrt(a.y * a.y + a.z * a.z);
    if (inPlane == 0.0f && a.x == 0.0f) return 0.0f;
    return glm::degrees(std::atan2(-a.x, inPlane));
}

float tiltSteer(const glm::vec3& accel, float fullLock, float deadZone) {
    const float roll = tiltRollDegrees(accel);
    if (std::abs(roll) <= deadZone || fullLock <= deadZone) return 0.0f;
    // The dead zone is taken off so steering starts smoothly at its edge.
    const float s = (std::abs(roll) - deadZone) / (fullLock - deadZone);
    return std::copysign(std::min(s, 1.0f), roll);
}

void ScriptedTilt::setRoll(float degrees) {
    const float r = glm::radians(degrees);
    accel_ = glm::vec3(-std::sin(r), std::cos(r), 0.0f) * 9.81f;
}

}  // namespace qv
