// The race benchmark's summary of frame times: nearest-rank percentiles, the worst and the
// first frame, and frames per second over the whole run.
#include "app/bench_race.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qv::test {
namespace {

TEST(RaceBenchSummary, PercentilesByNearestRank) {
    struct Case {
        const char* what;
        std::vector<double> ms;
        double fps, median, p95, p99, worst, first;
    };
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0);  // 1..100 ms
    std::vector<double> spiky(200, 5.0);
    spiky[0] = 80;  // the first frame after a load
    spiky[150] = 40;
    spiky[151] = 30;  // the third worst is the 99th percentile of 200
    const Case cases[] = {
        {"nothing timed", {}, 0, 0, 0, 0, 0, 0},
        {"one frame", {8}, 125, 8, 8, 8, 8, 8},
        {"1..100 ms", hundred, 1000.0 / 50.5, 50, 95, 99, 100, 1},
        {"unsorted", {4, 1, 3, 2}, 400, 2, 4, 4, 4, 4},
        {"three spikes in 200", spiky, 200000.0 / (197 * 5 + 150), 5, 5, 30, 80, 80},
    };
    for (const Case& c : cases) {
        const FrameTimeSummary s = summariseFrameTimes(c.ms);
        EXPECT_NEAR(s.fps, c.fps, 1e-9) << c.what;
        EXPECT_EQ(s.median, c.median) << c.what;
        EXPECT_EQ(s.p95, c.p95) << c.what;
        EXPECT_EQ(s.p99, c.p99) << c.what;
        EXPECT_EQ(s.worst, c.worst) << c.what;
        EXPECT_EQ(s.first, c.first) << c.what;
    }
}

TEST(RaceBenchSummary, PeakResidentMemoryCoversWhatThisProcessTouched) {
    std::vector<char> block(64u << 20, 1);  // 64 MiB, every page written
    EXPECT_GE(peakResidentBytes(), std::size_t(64u << 20));
    EXPECT_EQ(block[12345], 1);
}

}  // namespace
}  // namespace qv::test
