// Render benchmarks: building terrain levels of detail, and one offscreen frame of the fixture
// course at 1280x720 (the figure `quorvane --bench-render` prints, here under Google Benchmark).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/physics/terrain.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain_lod.h"
#include "platform/scene/scene_manager.h"
#include "register_all.h"

namespace qv {
namespace {

void BM_TerrainLodBuild129(benchmark::State& state) {
    registerAllTypes();
    Engine engine;
    auto* t = engine.createObject("t")->addComponent<Terrain>();
    t->resolution = 129;
    t->size = {400, 1, 400};
    t->heights.resize(129 * 129);
    int edit = 0;
    for (auto _ : state) {
        for (int j = 0; j < 129; ++j)
            for (int i = 0; i < 129; ++i)
                t->heights[j * 129 + i] = 5.0f * std::sin(i * 0.2f + edit) * std::cos(j * 0.15f);
        ++edit;  // new heights each time, so every update rebuilds
        TerrainLod lod;
        benchmark::DoNotOptimize(lod.update(*t));
        // and every level's triangles, as the renderer builds them to upload
        for (std::size_t p = 0; p < lod.patches().size(); ++p)
            for (int l = 0; l < int(lod.patches()[p].levels.size()); ++l)
                benchmark::DoNotOptimize(lod.vertices(p, l).data());
    }
}

void BM_OffscreenFrameFixtureCourse(benchmark::State& state) {
    registerAllTypes();
    Assets::setRoot(QV_SOURCE_ASSETS);
    std::string err;
    auto backend = makeOffscreenBackend({1280, 720}, err);
    if (!backend) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    Engine engine;
    Renderer* r = engine.addSystem(std::make_unique<Renderer>(engine, std::move(backend)));
    if (!engine.scenes().loadNow("fixture_course")) {
        state.SkipWithError("fixture_course did not load");
        return;
    }
    engine.runFrames(5);
    for (auto _ : state) engine.frame();
    state.counters["triangles"] = double(r->stats().triangles);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace
}  // namespace qv

BENCHMARK(qv::BM_TerrainLodBuild129)->Unit(benchmark::kMillisecond);
// UseRealTime makes the rate above use wall time, so time the main thread spends waiting during a
// frame counts as well.
BENCHMARK(qv::BM_OffscreenFrameFixtureCourse)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
