#pragma once
// The centre line of a course road: a Catmull-Rom curve through control points, resampled at a
// fixed spacing, with the height profile of the road's features added on top (kickers that end
// in a gap to jump, raised sections with their approach slopes). Everything the course builder
// places (road, rails, zones, cars, finish, opponents' waypoints) is found by distance along it.
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace qv {

struct CourseKicker {
    float s = 0;        // where the ramp starts
    float length = 14;  // ramp length
    float height = 3;   // lip height above the road
    float gap = 0;      // open span after the lip; 0 for a kicker on solid road
    float landing = 0;  // height of the landing ramp's top across the gap; 0 lands on the road
    float landingLength = 40;  // the landing ramp runs down to the road over this distance
    float speed = 0;  // speed a clean run takes the ramp at (m/s); 0 leaves it to the driver
    // Where the road lands again, and where the landing ramp meets the road.
    float gapEnd() const { return s + length + gap; }
    float end() const { return gapEnd() + (landing > 0 ? landingLength : 0); }
};

// The speed at the lip that carries a car over the gap of `k` to land `past` metres beyond its
// far edge (a body flying from the lip's angle and height, without drag).
float gapClearingSpeed(const CourseKicker& k, float past);

// A stretch of road tilted across: positive `angle` (degrees) raises the left edge, for a bend
// to the right. The tilt eases in and out over `ease` metres at each end.
struct CourseBank {
    float from = 0, to = 0;
    float angle = 0;
    float ease = 20;
    float speed = 0;  // speed a clean run takes it at (m/s); 0 leaves it to the driver
};

// A half-pipe: both edges of the road curve up into walls of `radius` metres a car can ride.
struct CourseHalfPipe {
    float from = 0, to = 0;
    float radius = 4;
};

struct CourseRaise {
    float from = 0, to = 0;  // flat top between these distances
    float height = 6;        // above the ground road
    float slope = 40;        // length of each approach slope
    bool pillars = false;    // stands on pillars with open sides instead of solid skirts
};

struct PathSample {
    float s = 0;
    glm::vec3 centre{0};  // road surface at the centre line
    glm::vec3 forward{0, 0, 1};
    glm::vec3 right{1, 0, 0};   // horizontal, across the road
    glm::vec3 across{1, 0, 0};  // along the road's surface to the right: right unless banked
    float width = 12;
    bool gap = false;  // no road surface here
};

class CoursePath {
public:
    // points: x, z and base elevation y of each control point.
    void build(const std::vector<glm::vec3>& points, float spacing, float width,
               const std::vector<CourseKicker>& kickers, const std::vector<CourseRaise>& raises,
               const std::vector<CourseBank>& banks = {},
               const std::vector<CourseHalfPipe>& halfPipes = {});

    const std::vector<PathSample>& samples() const { return samples_; }
    float length() const { return samples_.empty() ? 0 : samples_.back().s; }
    // Interpolated sample at distance s (clamped to the path).
    PathSample at(float s) const;
    // Index of the sample nearest to a world point, by horizontal distance, and that distance.
    int nearest(const glm::vec3& p, float* horizontalDistance = nullptr) const;
    // Extra height the features add at s, and whether s lies over a gap.
    float featureHeight(float s) const;
    bool inGap(float s) const;
    // Tilt of the road across at s, in radians (positive: left edge up).
    float bankAt(float s) const;
    // The raised section that stands on pillars at s, or null.
    const CourseRaise* pillarsAt(float s) const;
    // How far up the half-pipe's walls curve at s, 0..1 (they ease in and out over 12 m), and
    // their radius.
    float halfPipeAt(float s, float* radius = nullptr) const;
    const std::vector<CourseKicker>& kickers() const { return kickers_; }
    const std::vector<CourseRaise>& raises() const { return raises_; }
    const std::vector<CourseBank>& banks() const { return banks_; }
    const std::vector<CourseHalfPipe>& halfPipes() const { return halfPipes_; }

private:
    std::vector<PathSample> samples_;
    std::vector<CourseKicker> kickers_;
    std::vector<CourseRaise> raises_;
    std::vector<CourseBank> banks_;
    std::vector<CourseHalfPipe> halfPipes_;
};

}  // namespace qv
