#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct Options {
    bool headless = false;
    bool offscreen = false;
    bool help = false;
    bool version = false;
    bool autodrive = false;
    bool offline = false;
    bool online = false;       // act as if a network were reachable (scripted runs)
    bool demo = false;         // headless demo: plays a level and prints what happened
    bool verbose = false;      // the whole log on stderr, not only warnings and errors
    std::string scene;         // start scene; the build's index 0 when empty
    std::optional<int> level;  // sets the level number before the scene starts
    std::optional<double> seconds;
    std::optional<long> frames;
    bool untilOutcome = false;  // end the run in the frame the level is won or lost
    double dt = 1.0 / 60.0;
    std::string dataDir;
    std::string script;
    std::string dump;
    std::string assets;         // assets folder; found next to the binary or the sources
    std::string videoAdResult;  // finished | skipped | failed
    std::string benchRender;    // scene name for --bench-render
    std::string benchRace;      // scene name for --bench-race
    int width = 0, height = 0;  // --size: the picture's size; 0 keeps the default
    std::string replay;         // a recorded run to play back
    double loadDelay = 0;       // extra seconds each background load pretends to take

    bool operator==(const Options&) const = default;
};

// Parses argv; on a bad option returns false with a message in `error`.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
std::string usage();

}  // namespace qv
