#pragma once

namespace qv {

class Engine;

// --bench-render: draws `frames` frames of the loaded scene after a short warm-up and prints
// frames per second and triangles drawn per frame. Returns the exit status.
int runRenderBench(Engine& engine, long frames);

}  // namespace qv
