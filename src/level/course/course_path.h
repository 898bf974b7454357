#pragma once
// The centre line of a course road: a Catmull-Rom curve through control points, resampled at a
// fixed spacing, with the height profile of the road's features added on top (kickers that end
// in a gap to jump, raised sections with their approach slopes). Everything the course builder
// places (road, rails, zones, cars, finish, opponents' waypoints) is found by distance along it.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qv {

struct CourseKicker {
    float s = 0;          // where the ramp starts
    float length = 14;    // ramp length
    float height = 3;     // lip height above the road
    float gap = 0;        // open span after the lip; 0 for a kicker on solid road
};

struct CourseRaise {
    float from = 0, to = 0;  // flat top between these distances
    float height = 6;        // above the ground road
    float slope = 40;        // length of each approach slope
};

struct PathSample {
    float s = 0;
    glm::vec3 centre{0};   // road surface at the centre line
    glm::vec3 forward{0, 0, 1};
    glm::vec3 right{1, 0, 0};  // horizontal, across the road
    float width = 12;
    bool gap = false;      // no road surface here
};

class CoursePath {
public:
    // points: x, z and base elevation y of each control point.
    void build(const std::vector<glm::vec3>& points, float spacing, float width,
               const std::vector<CourseKicker>& kickers, const std::vector<CourseRaise>& raises);

    const std::vector<PathSample>& samples() const { return samples_; }
    float length() const { return samples_.empty() ? 0 : samples_.back().s; }
    // Interpolated sample at distance s (clamped to the path).
    PathSample at(float s) const;
    // Index of the sample nearest to a world point, by horizontal distance, and that distance.
    int nearest(const glm::vec3& p, float* horizontalDistance = nullptr) const;
    // Extra height the features add at s, and whether s lies over a gap.
    float featureHeight(float s) const;
    bool inGap(float s) const;
    const std::vector<CourseKicker>& kickers() const { return kickers_; }

private:
    std::vector<PathSample> samples_;
    std::vector<CourseKicker> kickers_;
    std::vector<CourseRaise> raises_;
};

}  // namespace qv
