#pragma once
// The six cars of the garage: their shapes, paint and handling, and the facts the garage's
// information panels show. Vehicle number k (1..6) is carSpecs()[k - 1].
#include <array>
#include <string>

#include <glm/glm.hpp>

namespace qv {

struct CarSpec {
    const char* style;        // hatchback, muscle, buggy, pickup, sports, monster
    const char* displayName;
    const char* blurb;        // one line for the information panel
    glm::vec4 paint;
    glm::vec3 bodySize;       // chassis box, metres
    glm::vec3 cabinSize;
    float cabinOffset;        // cabin centre along z from the body centre
    float wheelRadius;
    float trackWidth, wheelBase;
    float rideHeight;         // body bottom above the wheel centres
    // Handling.
    float mass;               // kg
    float topSpeed;           // m/s
    float engineForce;        // N
    float grip;               // tyre friction slip
    float steerAngle;         // degrees at standstill
    float suspensionStiffness;
};

const std::array<CarSpec, 6>& carSpecs();
// Null outside 1..6.
const CarSpec* carSpec(int vehicleNumber);
const CarSpec* carSpecByStyle(const std::string& style);

// Ratings 1..5 for the information panel's bars.
int speedRating(const CarSpec& c);
int accelerationRating(const CarSpec& c);
int gripRating(const CarSpec& c);

}  // namespace qv
