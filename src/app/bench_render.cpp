/*
 * Times a block of frames as one span, after untimed warm-up frames, and prints the average rate
 * and drawing work per frame.
 */
#include "app/bench_render.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"

namespace qv {

int runRenderBench(Engine& engine, long frames) {
    Renderer* r = engine.system<Renderer>();
    // Having a renderer is not enough: one that draws no pixels is refused too, with status 2,
    // before any frame is run.
    if (!r || !r->drawsPixels()) {
        std::fprintf(stderr, "quorvane: --bench-render needs a renderer (add --offscreen)\n");
        return 2;
    }
    if (frames < 1) frames = 1;
    engine.runFrames(10);  // uploads and first-use costs stay out of the figure
    std::size_t triangles = 0;
    long drawCalls = 0;
    // One clock reading on each side of the loop gives an average only; a single slow frame is
    // spread over the rest.
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        engine.frame();
        triangles += r->stats().triangles;
        drawCalls += r->stats().drawCalls;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const glm::ivec2 size = r->size();
    std::printf("bench-render: scene %s, %dx%d, %ld frames, renderer %s, %u threads\n",
                engine.scenes().activeSceneName().c_str(), size.x, size.y, frames,
                r->backend().name(), std::thread::hardware_concurrency());
    std::printf("fps: %.1f (%.2f ms/frame)\n", frames / seconds, 1000.0 * seconds / frames);
    // Whole-number division drops the remainder: 7 draw calls over 2 frames print as 3.
    std::printf("triangles: %zu per frame, draw calls: %ld per frame\n", triangles / frames,
                drawCalls / frames);
    return 0;
}

}  // namespace qv
