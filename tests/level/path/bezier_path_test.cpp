#include "level/path/bezier_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

void expectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(CubicBezier, ClampsItsParameterAndWeighsTheControlPoints) {
    const glm::vec3 p0(0, 0, 0), p1(1, 2, 0), p2(3, 2, 0), p3(4, 0, 0);
    struct Case {
        float t;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {-0.5f, p0},
        {0.0f, p0},
        {0.5f, glm::vec3(2.0f, 1.5f, 0.0f)},  // (p0 + 3 p1 + 3 p2 + p3) / 8
        {1.0f, p3},
        {7.0f, p3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        expectNear(cubicBezier(p0, p1, p2, p3, c.t), c.expected);
    }
}

TEST(ClosedBezierPath, PassesThroughEveryPointAndWrapsToTheFirst) {
    const std::vector<glm::vec3> square = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    for (int k = 0; k <= 8; ++k) {
        SCOPED_TRACE(k);
        expectNear(plotClosedPath(square, 1.0f, k), square[k % 4]);
    }
}

TEST(ClosedBezierPath, TangentAtACornerBisectsItsTwoEdges) {
    const std::vector<glm::vec3> square = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    // At (10,0,0): towards the next is +z, from the previous is +x.
    expectNear(closedPathTangent(square, 1), glm::normalize(glm::vec3(1, 0, 1)));
    // At the first point the previous one is the last (index n + k - 1).
    expectNear(closedPathTangent(square, 0), glm::normalize(glm::vec3(1, 0, -1)));
}

TEST(ClosedBezierPath, FarApartPointsGiveNearlyStraightSegments) {
    const std::vector<glm::vec3> square = {{0, 0, 0}, {1000, 0, 0}, {1000, 0, 1000}, {0, 0, 1000}};
    for (float u : {0.1f, 0.5f, 0.9f}) {
        SCOPED_TRACE(u);
        const glm::vec3 p = plotClosedPath(square, 1.0f, u);
        EXPECT_NEAR(p.z, 0.0f, 1.0f);  // handles of length 1 bend it by under a unit
        EXPECT_GT(p.x, 0.0f);
        EXPECT_LT(p.x, 1000.0f);
    }
}

TEST(ClosedBezierPath, DegenerateListsStayFinite) {
    const std::vector<std::vector<glm::vec3>> lists = {
        {{3, 0, 3}},                       // one point
        {{0, 0, 0}, {5, 0, 0}},            // two: next and previous coincide
        {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}  // a doubled point
    };
    for (const auto& points : lists) {
        for (double t : {0.0, 0.25, 0.5, 1.75}) {
            const glm::vec3 p = plotClosedPath(points, 1.0f, t);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                << points.size() << " points at " << t;
        }
    }
}

TEST(ClosedBezierPath, AdvanceStaysInsideOneUnitOfParameter) {
    const std::vector<glm::vec3> line = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    // Out of reach: just after the start. Everything in reach: just short of the next unit.
    const double none = advanceAlongClosedPath(line, 1.0f, 0.0, {0, 50, 0}, 1.0f);
    EXPECT_GE(none, 0.0);
    EXPECT_LT(none, 0.0001);
    const double all = advanceAlongClosedPath(line, 1.0f, 2.0, {10, 0, 10}, 1e6f);
    EXPECT_LT(all, 3.0);
    EXPECT_GT(all, 3.0 - 0.0001);
}

TEST(ClosedBezierPath, AdvanceStillEndsAfterAVeryLongRun) {
    const std::vector<glm::vec3> line = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    const double from = 5.0e6;  // far past where a float parameter stalls
    const glm::vec3 at = plotClosedPath(line, 1.0f, from);
    const double to = advanceAlongClosedPath(line, 1.0f, from, at, 0.5f);
    EXPECT_GT(to, from);
    EXPECT_LT(to, from + 1.0);
}

}  // namespace
}  // namespace qv
