/*
 * Evaluates a smooth closed curve through a list of points and searches it for a mover's next
 * place. Tangents come from each point's two neighbours, segments are built from them on demand,
 * and the search evaluates the curve once per halving. Nothing is cached, so a changed list counts
 * from the next call.
 */
#include "level/path/bezier_path.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

glm::vec3 unitOrZero(const glm::vec3& v) {
    // Lengths up to 1e-6 count as zero, so coincident points cause no division by zero.
    const float len2 = glm::dot(v, v);
    return len2 > 1e-12f ? v / std::sqrt(len2) : glm::vec3(0.0f);
}

// Point k mod n; k is never negative here.
const glm::vec3& pointAt(const std::vector<glm::vec3>& points, long k) {
    return points[static_cast<std::size_t>(k % static_cast<long>(points.size()))];
}

}  // namespace

glm::vec3 cubicBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                      const glm::vec3& p3, float t) {
    const float u = std::clamp(t, 0.0f, 1.0f);
    const float v = 1.0f - u;
    return v * v * v * p0 + 3.0f * u * v * v * p1 + 3.0f * u * u * v * p2 + u * u * u * p3;
}

glm::vec3 closedPathTangent(const std::vector<glm::vec3>& points, long k) {
    const long n = static_cast<long>(points.size());
    const glm::vec3& here = pointAt(points, k);
    const glm::vec3 toNext = unitOrZero(pointAt(points, k + 1) - here);
    // n + k - 1 keeps the index non-negative for k = 0.
    const glm::vec3 toPrev = unitOrZero(pointAt(points, n + k - 1) - here);
    // toPrev points backwards, so subtracting it adds the two forward directions.
    return unitOrZero(toNext - toPrev);
}

glm::vec3 plotClosedPath(const std::vector<glm::vec3>& points, float handleLength, double t) {
    // With three points, t = 2.25 gives segment 2 and u = 0.25, between point 2 and point 0.
    const double whole = std::floor(t);
    const long i = static_cast<long>(whole);
    const float u = static_cast<float>(t - whole);
    const glm::vec3& p0 = pointAt(points, i);
    const glm::vec3& p3 = pointAt(points, i + 1);
    const glm::vec3 p1 = p0 + handleLength * closedPathTangent(points, i);
    const glm::vec3 p2 = p3 - handleLength * closedPathTangent(points, i + 1);
    return cubicBezier(p0, p1, p2, p3, u);
}

double advanceAlongClosedPath(const std::vector<glm::vec3>& points, float handleLength, double from,
                              const glm::vec3& position, float reach) {
    double lo = from, hi = from + 1.0;
    double mid = (lo + hi) / 2.0;
    const float reach2 = reach * reach;
    // The step bound only matters if the parameter ever grew so large that halving stalled.
    for (int step = 0; hi - lo > 0.0001 && step < 64; ++step) {
        const glm::vec3 d = plotClosedPath(points, handleLength, mid) - position;
        // Squared lengths spare a root; from 0, a midpoint 0.5 beyond reach makes 0.25 the next
        // try.
        if (glm::dot(d, d) > reach2)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2.0;
    }
    return mid;
}

}  // namespace qv
