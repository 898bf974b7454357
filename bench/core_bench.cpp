// Engine core benchmarks, reported as ratios measured in this one run:
//  (a) a frame of 1,000 behaviours with update and lateUpdate vs a plain loop making the same
//      virtual calls on the same objects (target: at most 2.0);
//  (b) that frame with 10,000 pending waits, none due, vs with none (target: at most 1.2);
//  (c) main-thread cost of 1,000 setInt calls plus the end-of-frame commit to the SQLite store
//      vs 1,000 writes to an std::unordered_map (reported).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/storage/sqlite_store.h"

namespace qv {
namespace {

class Spinner : public Behaviour {
public:
    void update() override { ++updates; }
    void lateUpdate() override { ++lateUpdates; }
    long updates = 0, lateUpdates = 0;
};

constexpr int kBehaviours = 1000;
constexpr int kWaits = 10000;

std::unique_ptr<Engine> makeScene(std::vector<Spinner*>& out) {
    auto engine = std::make_unique<Engine>();
    for (int i = 0; i < kBehaviours; ++i)
        out.push_back(engine->createObject("o" + std::to_string(i))->addComponent<Spinner>());
    engine->frame();  // everything starts
    return engine;
}

void BM_FrameOf1000Behaviours(benchmark::State& state) {
    std::vector<Spinner*> spinners;
    auto engine = makeScene(spinners);
    for (auto _ : state) engine->frame();
    benchmark::DoNotOptimize(spinners[0]->updates);
}
BENCHMARK(BM_FrameOf1000Behaviours);

void BM_PlainLoopOf1000VirtualCalls(benchmark::State& state) {
    std::vector<Spinner*> spinners;
    auto engine = makeScene(spinners);
    std::vector<Component*> calls(spinners.begin(), spinners.end());
    for (auto _ : state) {
        for (Component* c : calls) c->update();
        for (Component* c : calls) c->lateUpdate();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(spinners[0]->updates);
}
BENCHMARK(BM_PlainLoopOf1000VirtualCalls);

Routine farAway() {
    co_await wait(1e9);
}

void BM_FrameWith10000PendingWaits(benchmark::State& state) {
    std::vector<Spinner*> spinners;
    auto engine = makeScene(spinners);
    for (int i = 0; i < kWaits; ++i) spinners[i % kBehaviours]->startRoutine(farAway());
    if (engine->scheduler().pendingCount() != kWaits) state.SkipWithError("waits not pending");
    for (auto _ : state) engine->frame();
}
BENCHMARK(BM_FrameWith10000PendingWaits);

void BM_FrameWithNoPendingWaits(benchmark::State& state) {
    std::vector<Spinner*> spinners;
    auto engine = makeScene(spinners);
    for (auto _ : state) engine->frame();
}
BENCHMARK(BM_FrameWithNoPendingWaits);

std::vector<std::string> keys() {
    std::vector<std::string> k;
    for (int i = 0; i < 1000; ++i) k.push_back("key" + std::to_string(i));
    return k;
}

void BM_1000SetIntPlusCommit(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "quorvane-bench-store";
    std::filesystem::remove_all(dir);
    const auto k = keys();
    std::int32_t round = 0;
    {
        SqliteStore store((dir / "save.db").string());
        for (auto _ : state) {
            ++round;  // new values each round, so every call is a real change
            for (const std::string& key : k) store.setInt(key, round);
            store.commit();
        }
        store.flush();  // after the timed loop: not counted
    }
    std::filesystem::remove_all(dir);
}
// Thread CPU time (the default) is the main thread's; the writer thread's disk work is not in it.
BENCHMARK(BM_1000SetIntPlusCommit);

void BM_1000UnorderedMapWrites(benchmark::State& state) {
    const auto k = keys();
    std::unordered_map<std::string, std::int32_t> map;
    std::int32_t round = 0;
    for (auto _ : state) {
        ++round;
        for (const std::string& key : k) map[key] = round;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(map.size());
}
BENCHMARK(BM_1000UnorderedMapWrites);

// Keeps the CPU time per iteration of every benchmark (the median when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration && !byName.count(name))
                byName[name] = r.GetAdjustedCPUTime();
            if (median) byName[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> byName;
};

void printRatio(const RatioReporter& rep, const char* label, const char* a, const char* b,
                double target) {
    auto ia = rep.byName.find(a), ib = rep.byName.find(b);
    if (ia == rep.byName.end() || ib == rep.byName.end() || ib->second <= 0) return;
    const double ratio = ia->second / ib->second;
    if (target > 0)
        std::printf("%-60s %6.2f  (target <= %.1f: %s)\n", label, ratio, target,
                    ratio <= target ? "met" : "MISSED");
    else
        std::printf("%-60s %6.2f  (reported)\n", label, ratio);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qv::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (CPU time per iteration, this run):\n");
    qv::printRatio(reporter, "(a) frame of 1,000 behaviours / plain virtual-call loop",
                   "BM_FrameOf1000Behaviours", "BM_PlainLoopOf1000VirtualCalls", 2.0);
    qv::printRatio(reporter, "(b) frame with 10,000 pending waits / with none",
                   "BM_FrameWith10000PendingWaits", "BM_FrameWithNoPendingWaits", 1.2);
    qv::printRatio(reporter, "(c) 1,000 setInt + commit / 1,000 unordered_map writes",
                   "BM_1000SetIntPlusCommit", "BM_1000UnorderedMapWrites", 0);
    benchmark::Shutdown();
    return 0;
}
