// The per-frame cost of the in-level behaviours that do arithmetic every frame: one advance of the
// waypoint follower (fourteen bisection steps, each one path point, plus the final point and
// heading) against a single path point, and the level clock's text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "level/hud/level_clock.h"
#include "level/path/bezier_path.h"

namespace qv {
namespace {

std::vector<glm::vec3> ring(int n) {
    std::vector<glm::vec3> points;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        points.emplace_back(40.0f * std::cos(a), 5.0f, 40.0f * std::sin(a));
    }
    return points;
}

void BM_PathPoint(benchmark::State& state) {
    const auto points = ring(static_cast<int>(state.range(0)));
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plotClosedPath(points, 1.0f, t));
        t += 0.001;
    }
}
BENCHMARK(BM_PathPoint)->Arg(4)->Arg(13);

void BM_PathFollowerFrame(benchmark::State& state) {
    const auto points = ring(static_cast<int>(state.range(0)));
    double t = 0.0;
    glm::vec3 at = plotClosedPath(points, 1.0f, t);
    for (auto _ : state) {
        t = advanceAlongClosedPath(points, 1.0f, t, at, 10.0f / 60.0f);
        at = plotClosedPath(points, 1.0f, t);
        benchmark::DoNotOptimize(plotClosedPath(points, 1.0f, t + 0.001));
    }
}
BENCHMARK(BM_PathFollowerFrame)->Arg(4)->Arg(13);

void BM_LevelClockText(benchmark::State& state) {
    float e = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatLevelClock(e));
        e += 1.0f / 60.0f;
    }
}
BENCHMARK(BM_LevelClockText);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
