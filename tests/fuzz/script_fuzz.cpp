// Scripts (JSON Lines of steps), checked as --script checks them and, when short enough, run on
// one of the small real scenes. The first byte picks the scene: 'm' the menu fixture, 's' the
// splash screen, 'l' the loading screen, anything else the core fixture.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/runner.h"
#include "fuzz_workspace.h"
#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace {

// A script may wait for minutes; the fuzzer runs only those that end within this many frames
// (15 s of frame time), so that one input stays quick.
constexpr double kFrameBudget = 900;

double number(const nlohmann::json& line, const char* key, double byDefault) {
    auto it = line.find(key);
    return it != line.end() && it->is_number() ? it->get<double>() : byDefault;
}

// Frames the script would run at most, or a huge number for one that must not run here: dump
// and screenshot steps write wherever their file names point.
double framesNeeded(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    double frames = 0;
    while (std::getline(in, raw)) {
        const auto line = nlohmann::json::parse(raw, nullptr, false);
        if (!line.is_object() || !line.contains("step") || !line["step"].is_string()) continue;
        const std::string step = line["step"].get<std::string>();
        if (step == "dump" || step == "screenshot") return 1e300;
        if (step == "frames") frames += number(line, "count", 1);
        if (step == "wait" || step == "hold") frames += 60 * number(line, "seconds", 0);
        if (step == "wait_scene") frames += 60 * number(line, "timeout", 30);
        if (step == "wait_outcome") frames += 60 * number(line, "timeout", 300);
        frames += 1;
    }
    return frames;
}

const char* startScene(std::uint8_t selector) {
    switch (selector) {
        case 'm':
            return "fixture_menu";
        case 's':
            return "splash";
        case 'l':
            return "loading";
        default:
            return "fixture_core";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(qv::fuzz::body(data, size));
    {
        auto engine = qv::fuzz::makeEngine();
        if (!engine->scenes().loadNow(startScene(data[0]))) return 0;
        qv::ScriptRunner runner(*engine);
        std::string error;
        if (runner.loadText(text, error) && framesNeeded(text) <= kFrameBudget) runner.run(error);
    }
    qv::fuzz::Workspace::get().clearData();
    return 0;
}
