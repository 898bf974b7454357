/*
 * Steps an already loaded engine for a set number of frames and prints what they cost in wall
 * time, CPU time, drawing work and memory. Each frame is timed on its own, and the renderer's
 * statistics are added up between the timings. The list of times then goes to the summary, which
 * works on a sorted copy for the percentiles and on the original order for the first frame. CPU
 * and game time come from readings taken before and after the loop, so what the process did
 * earlier is subtracted out.
 */
#include "app/bench_race.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"

namespace qv {

namespace {

// Takes a measured value and never interpolates: with 10 times, p = 0.5 gives rank 5 (index 4) and
// p = 0.95 gives ceil(9.5) = 10, the worst. The input must be in ascending order and not empty,
// since the clamp needs n to be at least 1.
double nearestRank(const std::vector<double>& sorted, double p) {
    const auto n = sorted.size();
    const auto rank = std::size_t(std::ceil(p * double(n)));
    return sorted[std::clamp<std::size_t>(rank, 1, n) - 1];
}

}  // namespace

FrameTimeSummary summariseFrameTimes(const std::vector<double>& ms) {
    FrameTimeSummary s;
    if (ms.empty()) return s;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double t : ms) total += t;
    // Frames over total time, not the mean of each frame's rate: frames of 10 and 30 ms give 2000
    // / 40 = 50, where averaging 100 and 33.3 would give 66.7.
    s.fps = total > 0 ? 1000.0 * double(ms.size()) / total : 0;
    s.median = nearestRank(sorted, 0.5);
    s.p95 = nearestRank(sorted, 0.95);
    s.p99 = nearestRank(sorted, 0.99);
    s.worst = sorted.back();
    s.first = ms.front();
    return s;
}

// The system keeps this as a high-water mark for the whole process, so a peak reached while
// loading still shows after the timed frames.
std::size_t peakResidentBytes() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
    return std::size_t(u.ru_maxrss) * 1024;  // kilobytes on Linux
}

int runRaceBench(Engine& engine, long frames) {
    Renderer* r = engine.system<Renderer>();
    if (!r) {
        std::fprintf(stderr, "quorvane: --bench-race needs a renderer\n");
        return 2;
    }
    // At least one frame keeps the divisions by frames below defined.
    if (frames < 1) frames = 1;
    // CPU time of every thread (the software rasteriser's too): the work a frame costs, which
    // a machine shared with other jobs does not inflate the way it does the frame times.
    auto cpuSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    const double cpu0 = cpuSeconds();
    const double game0 = engine.realtimeSinceStartup();
    std::vector<double> ms;
    // Reserving now keeps the vector's growth out of the CPU total, which spans the whole loop.
    ms.reserve(std::size_t(frames));
    double triangles = 0, drawCalls = 0;
    std::size_t maxTriangles = 0;
    int maxDrawCalls = 0;
    long uploads = 0;
    for (long i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.frame();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        // Read after the frame's time is taken, so the bookkeeping is not part of any frame time.
        const FrameStats& st = r->stats();
        triangles += double(st.triangles);
        drawCalls += st.drawCalls;
        maxTriangles = std::max(maxTriangles, st.triangles);
        maxDrawCalls = std::max(maxDrawCalls, st.drawCalls);
        uploads += st.uploads;
    }
    const double cpuTotal = cpuSeconds() - cpu0;
    const double cpuMs = 1000.0 * cpuTotal / double(frames);
    const double gameSeconds = engine.realtimeSinceStartup() - game0;
    // The sum of the frame times alone, without the bookkeeping between frames that the CPU total
    // does include.
    double wallSeconds = 0;
    for (double t : ms) wallSeconds += t / 1000.0;
    const FrameTimeSummary s = summariseFrameTimes(ms);
    const glm::ivec2 size = r->size();
    std::printf("bench-race: scene %s, %dx%d, %ld frames, renderer %s, %u threads\n",
                engine.scenes().activeSceneName().c_str(), size.x, size.y, frames,
                r->backend().name(), std::thread::hardware_concurrency());
    std::printf("fps: %.1f\n", s.fps);
    std::printf("frame ms: median %.2f, 95th %.2f, 99th %.2f, worst %.2f, first %.2f\n", s.median,
                s.p95, s.p99, s.worst, s.first);
    std::printf("cpu ms per frame, all threads: %.2f\n", cpuMs);
    std::printf("draw calls: %.0f per frame (most %d), triangles: %.0f per frame (most %zu)\n",
                drawCalls / double(frames), maxDrawCalls, triangles / double(frames), maxTriangles);
    // Game seconds over wall seconds: 60 s of game in 20 s prints 3.0x. The second figure divides
    // by CPU seconds of all threads, so it drops below the first when several threads are busy at
    // once.
    std::printf("game time: %.1f s in %.2f s, %.1fx real time (%.1fx per CPU second)\n",
                gameSeconds, wallSeconds, wallSeconds > 0 ? gameSeconds / wallSeconds : 0.0,
                cpuTotal > 0 ? gameSeconds / cpuTotal : 0.0);
    std::printf("uploads in the timed frames: %ld\n", uploads);
    std::printf("peak resident memory: %.1f MiB\n",
                double(peakResidentBytes()) / (1024.0 * 1024.0));
    return 0;
}

}  // namespace qv
