#pragma once
// Runs the game: sets up the data folder, the log, the saved store, the backends, then drives
// frames until the run's limit, a script's end or a quit. Headless runs use a fixed-step clock.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/options.h"

namespace qv {

class Engine;
struct ScriptStep;

// Resolves the data directory: --data-dir, else $XDG_DATA_HOME/quorvane, else
// ~/.local/share/quorvane. Creates it.
std::string resolveDataDir(const std::string& requested);
// Finds the assets folder: --assets, $QUORVANE_ASSETS, next to the binary, or the source tree.
std::string resolveAssetsDir(const std::string& requested, const char* argv0);

// A state dump: frame, time, time scale, scene, objects, saved store, and what systems add.
nlohmann::json stateDump(Engine& engine);
bool writeDump(Engine& engine, const std::string& path, std::string& error);

// Hooks later layers fill: clicking a button by object path, taking a screenshot.
struct RunnerHooks {
    std::function<bool(Engine&, const std::string& path, std::string& error)> click;
    std::function<bool(Engine&, const std::string& file, std::string& error)> screenshot;
};
RunnerHooks& runnerHooks();

class ScriptRunner {
public:
    explicit ScriptRunner(Engine& engine) : engine_(engine) {}
    // Loads JSON Lines steps; false with a message naming the line on a bad script.
    bool load(const std::string& path, std::string& error);
    bool loadText(const std::string& text, std::string& error);
    // Runs every step; false with a one-line reason when a step fails.
    bool run(std::string& error);
    std::size_t stepCount() const { return steps_.size(); }

private:
    struct Line {
        const ScriptStep* step;  // the checked step (see app/script_steps.h)
        nlohmann::json args;
        int number;  // line number in the file, for messages
    };
    bool runStep(const Line& line, std::string& error);
    Engine& engine_;
    std::vector<Line> steps_;
};

// main() body; returns the exit status.
int runGame(const Options& options, const char* argv0);

}  // namespace qv
