/*
 * Keeps the garage's cars in one static table and works out their panel ratings from the handling
 * figures. The lookups return pointers into that table, which stay valid for the whole run. Row
 * order is the vehicle number, so moving a row changes which car a number means.
 */
#include "game_data/car_catalog.h"

#include <algorithm>
#include <cmath>

namespace qv {

const std::array<CarSpec, 6>& carSpecs() {
    // Tuned on the headless test courses: every car can finish every course; the faster ones
    // are harder to keep on the road.
    static const std::array<CarSpec, 6> cars = {{
        {"hatchback", "Zip Hatch", "Light and forgiving: the car to learn the jumps in.",
         {0.90f, 0.75f, 0.15f, 1}, {1.7f, 0.7f, 3.6f}, {1.5f, 0.6f, 1.8f}, -0.2f, 0.36f, 1.5f,
         2.4f, 0.15f, 1000, 34, 5200, 2.6f, 34, 32},
        {"muscle", "Thunder V8", "Huge straight-line speed, heavy in the turns.",
         {0.75f, 0.10f, 0.12f, 1}, {1.9f, 0.65f, 4.6f}, {1.6f, 0.5f, 1.7f}, -0.5f, 0.40f, 1.7f,
         2.9f, 0.12f, 1500, 44, 9000, 2.2f, 28, 34},
        {"buggy", "Dune Buggy", "Soft springs and big grip off the road.",
         {0.20f, 0.70f, 0.35f, 1}, {1.6f, 0.4f, 3.0f}, {1.2f, 0.7f, 1.2f}, -0.3f, 0.46f, 1.7f,
         2.3f, 0.25f, 800, 36, 5200, 2.9f, 36, 26},
        {"pickup", "Ranch Pickup", "Tough and stable, slow to get going.",
         {0.25f, 0.40f, 0.80f, 1}, {1.9f, 0.8f, 4.8f}, {1.7f, 0.65f, 1.6f}, 0.6f, 0.44f, 1.8f,
         3.0f, 0.2f, 1700, 36, 8200, 2.4f, 30, 36},
        {"sports", "Arrow GT", "Low, fast and sharp: the quickest car on asphalt.",
         {0.95f, 0.95f, 0.97f, 1}, {1.9f, 0.55f, 4.3f}, {1.4f, 0.45f, 1.6f}, -0.3f, 0.37f, 1.7f,
         2.7f, 0.08f, 1250, 48, 9000, 2.8f, 30, 40},
        {"monster", "Big Foot", "Monster wheels that land anything.",
         {0.55f, 0.20f, 0.65f, 1}, {2.1f, 0.9f, 4.0f}, {1.7f, 0.7f, 1.6f}, -0.2f, 0.75f, 2.2f,
         2.8f, 0.35f, 2000, 38, 11000, 2.7f, 32, 30},
    }};
    return cars;
}

const CarSpec* carSpec(int vehicleNumber) {
    if (vehicleNumber < 1 || vehicleNumber > 6) return nullptr;
    return &carSpecs()[std::size_t(vehicleNumber - 1)];
}

// The match is exact and case-sensitive; an unknown style gives null.
const CarSpec* carSpecByStyle(const std::string& style) {
    for (const auto& c : carSpecs())
        if (style == c.style) return &c;
    return nullptr;
}

// One step per 4 m/s above 30, halves rounded up: 34 gives 1, and 48 gives 4.5, so 5.
int speedRating(const CarSpec& c) { return std::clamp(int(std::round((c.topSpeed - 30) / 4)), 1, 5); }
int accelerationRating(const CarSpec& c) {
    // Scaled force per mass: 5200 / 1000 * 0.8 = 4.16 gives 4, while 9000 / 1250 * 0.8 = 5.76
    // rounds to 6 and is clamped to 5.
    return std::clamp(int(std::round(c.engineForce / c.mass * 0.8f)), 1, 5);
}
// One step per 0.2 of grip above 2.0: 2.4 gives 2.
int gripRating(const CarSpec& c) { return std::clamp(int(std::round((c.grip - 2.0f) * 5)), 1, 5); }

}  // namespace qv
