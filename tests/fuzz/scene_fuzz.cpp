// Scene and prefab files, loaded as the game loads a scene and then played for a few frames.
// The first byte chooses what the rest is: 'p' a prefab that a one-object scene instances,
// anything else a scene file.
#include <cstddef>
#include <cstdint>

#include "fuzz_workspace.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace {
// Enough frames for start, several fixed steps, updates and the first timers.
constexpr int kFrames = 8;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto& ws = qv::fuzz::Workspace::get();
    if (data[0] == 'p') {
        ws.write("prefabs/fuzz.json", qv::fuzz::body(data, size));
        ws.write("scenes/fuzz.json", R"({"objects": [{"id": "instance", "prefab": "fuzz"}]})");
    } else {
        ws.write("scenes/fuzz.json", qv::fuzz::body(data, size));
    }
    {
        auto engine = qv::fuzz::makeEngine();
        if (engine->scenes().loadNow("fuzz")) engine->runFrames(kFrames);
    }
    ws.clearData();
    return 0;
}
