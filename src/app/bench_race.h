#pragma once
#include <string>
#include <vector>

namespace qv {

class Engine;

// Frame times of a run, in milliseconds, and the figures --bench-race prints from them.
struct FrameTimeSummary {
    double fps = 0;
    double median = 0, p95 = 0, p99 = 0, worst = 0, first = 0;
};
// Percentiles by the nearest rank; empty input gives zeros.
FrameTimeSummary summariseFrameTimes(const std::vector<double>& ms);

// Peak resident memory of this process in bytes (0 where the system does not say).
std::size_t peakResidentBytes();

// --bench-race: the loaded level driven by the autodriver for `frames` frames, timed one by one
// from the first frame after the load (no warm-up: what a player sees is what is measured).
// Prints frames per second, frame-time percentiles, draw calls, triangles and peak resident
// memory. Returns the exit status.
int runRaceBench(Engine& engine, long frames);

}  // namespace qv
