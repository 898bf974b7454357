/*
 * Turns the run's options into folders on disk, a JSON picture of the engine's state, and a list
 * of script steps played in order. A script goes from load to loadText, which checks each line and
 * stores it, and then run hands the stored steps one by one to runStep. Failures in scripts and
 * dump writing come back as false with a one-line message, so the caller decides the exit status.
 * The dump is gathered from the engine, its objects and components, the saved store and the
 * systems, each adding its own part.
 */
#include "app/runner.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/script_steps.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"

namespace qv {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The single instance is built on the first call and shared by all callers; a hook is an empty
// std::function until someone assigns it.
RunnerHooks& runnerHooks() {
    static RunnerHooks h;
    return h;
}

std::string resolveDataDir(const std::string& requested) {
    fs::path dir;
    // An environment variable that is set but empty counts as unset, so the next choice is tried.
    if (!requested.empty()) {
        dir = requested;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = fs::path(xdg) / "quorvane";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".local/share/quorvane";
    } else {
        dir = fs::current_path() / "quorvane-data";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir.string();
}

std::string resolveAssetsDir(const std::string& requested, const char* argv0) {
    auto ok = [](const fs::path& p) { return fs::exists(p / "scenes" / "build.json"); };
    // An explicit choice, here or in the environment variable, is returned unchecked; only the
    // folders searched near the binary must hold scenes/build.json.
    if (!requested.empty()) return requested;
    if (const char* env = std::getenv("QUORVANE_ASSETS"); env && *env) return env;
    std::error_code ec;
    // The link names the real binary even when the game was started through PATH or a symlink;
    // argv0 serves only when the link cannot be read.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    for (fs::path p : {exe.parent_path() / "assets", exe.parent_path() / "../assets",
                       exe.parent_path() / "../share/quorvane/assets"})
        if (ok(p)) return fs::weakly_canonical(p, ec).string();
    return QV_SOURCE_ASSETS;
}

namespace {
// Four decimals keep dumps short and still show a millimetre.
double rounded(float v) {
    // Widening before the division gives the double nearest the short decimal: 0.1f becomes
    // 1000.0000149, rounds to 1000 and prints as 0.1.
    return std::round(double(v) * 1e4) / 1e4;
}
}  // namespace

Json stateDump(Engine& engine) {
    Json d;
    d["frame"] = engine.frameCount();
    d["time"] = engine.time();
    d["realtime"] = engine.realtimeSinceStartup();
    d["timeScale"] = engine.timeScale();
    d["scene"] = engine.scenes().activeSceneName();
    d["listenerVolume"] = engine.audio().listenerVolume();
    d["audioPaused"] = engine.audio().paused();
    Json objs = Json::array();
    for (auto& o : engine.objects()) {
        if (!o || !o->alive()) continue;
        Json j;
        j["path"] = o->path();
        j["tag"] = o->tag();
        j["active"] = o->activeSelf();
        j["activeInHierarchy"] = o->activeInHierarchy();
        // World pose: position in metres, heading in degrees about the vertical (0 along +z,
        // 90 along +x).
        const glm::vec3 p = o->transform().position();
        const glm::vec3 f = o->transform().forward();
        j["position"] = {rounded(p.x), rounded(p.y), rounded(p.z)};
        // x comes first so that the angle is measured from +z: a forward of (1, 0, 0) gives 90 and
        // (-1, 0, 0) gives -90.
        j["heading"] = rounded(glm::degrees(std::atan2(f.x, f.z)));
        bool texted = false;
        for (auto& c : o->components()) {
            // The first component that shows text wins; later ones are ignored.
            if (const std::string* t = c->displayedText(); t && !texted) {
                j["text"] = *t;
                texted = true;
            }
            if (const std::string part = c->dumpState(); !part.empty()) try {
                    // Keys merge straight into the object's entry, so a component can replace an
                    // earlier value of the same name. Bad JSON costs only that component's part.
                    j.update(Json::parse(part));
                } catch (const std::exception& e) {
                    log::errorf("state dump: '{}' gave bad JSON: {}", o->path(), e.what());
                }
        }
        objs.push_back(std::move(j));
    }
    d["objects"] = std::move(objs);
    Json store = Json::object();
    for (auto& [k, v] : engine.store().values()) store[k] = v;
    d["store"] = std::move(store);
    for (auto& s : engine.systems()) {
        const std::string part = s->dumpState();
        if (part.empty()) continue;
        try {
            // Systems merge last and at the top level, so a key such as "scene" from a system
            // would replace the one set above.
            d.update(Json::parse(part));
        } catch (const std::exception& e) {
            log::errorf("state dump: a system gave bad JSON: {}", e.what());
        }
    }
    return d;
}

bool writeDump(Engine& engine, const std::string& path, std::string& error) {
    std::ofstream out(path);
    if (!out) {
        error = "cannot write the dump '" + path + "'";
        return false;
    }
    out << stateDump(engine).dump(2) << "\n";
    return true;
}

bool ScriptRunner::load(const std::string& path, std::string& error) {
    // A folder opens as a stream that reads nothing: an empty script that would pass.
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        error = "the script '" + path + "' is a folder, not a file";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot open the script '" + path + "'";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        error = "cannot read the script '" + path + "'";
        return false;
    }
    return loadText(ss.str(), error);
}

// Steps are appended to those already held, and the first bad line ends the load with the earlier
// ones still stored.
bool ScriptRunner::loadText(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // Counting \r as blank lets empty lines of a file with Windows line ends be skipped;
        // skipped lines still count in n.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        if (line.compare(first, 2, "//") == 0) continue;
        Json j;
        try {
            j = Json::parse(line);
        } catch (const std::exception&) {
            error = "script line " + std::to_string(n) + ": not a JSON object: " +
                    (line.size() > 60 ? line.substr(0, 57) + "..." : line);
            return false;
        }
        // The order matters: indexing a JSON value that is not an object throws, and indexing a
        // missing key would insert it.
        if (!j.is_object() || !j.contains("step") || !j["step"].is_string()) {
            error = "script line " + std::to_string(n) + ": needs a \"step\"";
            return false;
        }
        std::string e;
        const ScriptStep* step = checkScriptStep(j, e);
        if (!step) {
            error = "script line " + std::to_string(n) + ": " + e;
            return false;
        }
        // The row is kept by pointer, so it must outlive the runner; j is moved only after its
        // check is done.
        steps_.push_back({step, std::move(j), n});
    }
    return true;
}

// Stops at the first failing step; what earlier steps did to the engine stays.
bool ScriptRunner::run(std::string& error) {
    for (const Line& line : steps_) {
        std::string e;
        if (!runStep(line, e)) {
            error = "script line " + std::to_string(line.number) + ": " + e;
            return false;
        }
    }
    return true;
}

bool ScriptRunner::runStep(const Line& line, std::string& error) {
    try {
        // An exception thrown inside a step becomes an ordinary failure, so run can still name the
        // script line.
        return runScriptStep(*line.step, engine_, line.args, error);
    } catch (const std::exception& e) {
        error = std::string("bad step: ") + e.what();
        return false;
    }
}

}  // namespace qv
