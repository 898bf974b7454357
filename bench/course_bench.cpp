// Load time of each level scene, course building included: parse, build the road, terrain,
// props and zones, and wake every object. Target: under 0.3 s per scene.
#include <benchmark/benchmark.h>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_manager.h"
#include "register_all.h"

namespace qv {
namespace {

void BM_LoadLevelScene(benchmark::State& state) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    const std::string scene = "scene" + std::to_string(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        installPhysics(*engine);
        state.ResumeTiming();
        if (!engine->scenes().loadNow(scene)) state.SkipWithError("scene failed to load");
        engine->frame();  // the first frame: starts, first physics step with every collider
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevelScene)->DenseRange(1, 8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
