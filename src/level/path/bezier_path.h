#pragma once
// A closed chain of cubic Bezier segments through an ordered list of points, and the bisection
// that finds how far along it a mover gets in one frame. The path parameter's whole part names
// the segment (wrapping from the last point back to the first), its fraction the place inside.
#include <glm/glm.hpp>
#include <vector>

namespace qv {

// The cubic Bezier point of four control points; t is clamped to [0, 1] first.
glm::vec3 cubicBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                      const glm::vec3& p3, float t);

// Unit tangent at point k: the unit vectors towards the next and from the previous point,
// averaged and made unit. Zero where that is undefined (fewer than three distinct neighbours,
// a point doubling back on itself), so such a corner gets no handles instead of a NaN.
glm::vec3 closedPathTangent(const std::vector<glm::vec3>& points, long k);

// The point of the closed path at parameter t >= 0; `handleLength` is the length of the Bezier
// handles at every point. Needs at least one point.
glm::vec3 plotClosedPath(const std::vector<glm::vec3>& points, float handleLength, double t);

// The parameter in [from, from + 1) whose path point lies at `reach` straight-line distance from
// `position`, found by halving that unit interval until it is at most 0.0001 wide (fourteen
// steps). Where the whole unit is within reach the answer stops just short of from + 1; where
// none of it is, just after `from`.
double advanceAlongClosedPath(const std::vector<glm::vec3>& points, float handleLength, double from,
                              const glm::vec3& position, float reach);

}  // namespace qv
