#include "app/runner.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"

namespace qv {

namespace fs = std::filesystem;
using Json = nlohmann::json;

RunnerHooks& runnerHooks() {
    static RunnerHooks h;
    return h;
}

std::string resolveDataDir(const std::string& requested) {
    fs::path dir;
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
    if (!requested.empty()) return requested;
    if (const char* env = std::getenv("QUORVANE_ASSETS"); env && *env) return env;
    std::error_code ec;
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
        j["heading"] = rounded(glm::degrees(std::atan2(f.x, f.z)));
        bool texted = false;
        for (auto& c : o->components()) {
            if (const std::string* t = c->displayedText(); t && !texted) {
                j["text"] = *t;
                texted = true;
            }
            if (const std::string part = c->dumpState(); !part.empty()) try {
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
    std::ifstream in(path);
    if (!in) {
        error = "cannot open the script '" + path + "'";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return loadText(ss.str(), error);
}

namespace {

enum class Kind { String, Number, Count };
struct Arg {
    const char* name;
    Kind kind;
    bool required;
};
struct StepShape {
    const char* step;
    std::vector<Arg> args;
};

// Every step and what it takes; checked when the script loads, so a typo fails before any
// frame runs.
const std::vector<StepShape>& stepShapes() {
    static const std::vector<StepShape> shapes = {
        {"frames", {{"count", Kind::Count, false}}},
        {"wait", {{"seconds", Kind::Number, true}}},
        {"wait_scene", {{"scene", Kind::String, true}, {"timeout", Kind::Number, false}}},
        {"call", {{"object", Kind::String, true}, {"method", Kind::String, true}}},
        {"click", {{"object", Kind::String, true}}},
        {"press", {{"key", Kind::String, true}}},
        {"hold", {{"key", Kind::String, true}, {"seconds", Kind::Number, false}}},
        {"release", {{"key", Kind::String, true}}},
        {"axis", {{"name", Kind::String, true}, {"value", Kind::Number, true}}},
        {"dump", {{"file", Kind::String, true}}},
        {"screenshot", {{"file", Kind::String, true}}},
    };
    return shapes;
}

bool checkStep(const Json& j, std::string& error) {
    const std::string s = j["step"];
    const StepShape* shape = nullptr;
    for (const StepShape& sh : stepShapes())
        if (s == sh.step) shape = &sh;
    if (!shape) {
        error = "unknown step '" + s + "'";
        return false;
    }
    for (auto& [key, value] : j.items()) {
        if (key == "step" || key == "comment") continue;
        const Arg* arg = nullptr;
        for (const Arg& a : shape->args)
            if (key == a.name) arg = &a;
        if (!arg) {
            error = "step '" + s + "' takes no \"" + key + "\"";
            return false;
        }
        const bool ok = arg->kind == Kind::String ? value.is_string()
                        : arg->kind == Kind::Count
                            ? value.is_number_integer() && value.get<long long>() >= 0
                            : value.is_number() && value.get<double>() >= 0;
        if (!ok) {
            error = std::string("\"") + arg->name + "\" of step '" + s + "' must be " +
                    (arg->kind == Kind::String  ? "a string"
                     : arg->kind == Kind::Count ? "a whole number >= 0"
                                                : "a number >= 0");
            return false;
        }
    }
    for (const Arg& a : shape->args)
        if (a.required && !j.contains(a.name)) {
            error = "step '" + s + "' needs \"" + a.name + "\"";
            return false;
        }
    return true;
}

}  // namespace

bool ScriptRunner::loadText(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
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
        if (!j.is_object() || !j.contains("step") || !j["step"].is_string()) {
            error = "script line " + std::to_string(n) + ": needs a \"step\"";
            return false;
        }
        std::string e;
        if (!checkStep(j, e)) {
            error = "script line " + std::to_string(n) + ": " + e;
            return false;
        }
        steps_.push_back(std::move(j));
        lines_.push_back(n);
    }
    return true;
}

void ScriptRunner::frame() {
    engine_.frame();
}

bool ScriptRunner::run(std::string& error) {
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        std::string e;
        if (!runStep(steps_[i], e)) {
            error = "script line " + std::to_string(lines_[i]) + ": " + e;
            return false;
        }
    }
    return true;
}

bool ScriptRunner::runStep(const Json& s, std::string& error) {
    const std::string step = s["step"];
    auto* input = dynamic_cast<ScriptedInput*>(engine_.inputSource());
    try {
        if (step == "frames") {
            engine_.runFrames(s.value("count", 1));
        } else if (step == "wait") {
            engine_.runSeconds(s.at("seconds").get<double>());
        } else if (step == "wait_scene") {
            const std::string scene = s.at("scene");
            const double timeout = s.value("timeout", 30.0);
            if (engine_.scenes().buildIndexOf(scene) < 0) {
                error = "scene '" + scene + "' is not in the build list";
                return false;
            }
            const double until = engine_.realtimeSinceStartup() + timeout;
            while (engine_.scenes().activeSceneName() != scene) {
                if (engine_.realtimeSinceStartup() >= until) {
                    error = "scene '" + scene + "' did not become active within " +
                            fmt::format("{}", timeout) + " s (active: '" +
                            engine_.scenes().activeSceneName() + "')";
                    return false;
                }
                engine_.frame();
            }
        } else if (step == "call") {
            const std::string path = s.at("object");
            const std::string method = s.at("method");
            GameObject* o = engine_.find(path);
            if (!o) {
                error = "no active object '" + path + "'";
                return false;
            }
            for (auto& c : o->components())
                if (const TypeInfo* t = c->typeInfo())
                    if (const MethodInfo* m = t->method(method)) {
                        m->call(*c);
                        return true;
                    }
            error = "object '" + path + "' has no handler '" + method + "'";
            return false;
        } else if (step == "click") {
            const std::string path = s.at("object");
            if (!runnerHooks().click) {
                error = "clicking needs the UI";
                return false;
            }
            if (!runnerHooks().click(engine_, path, error)) return false;
            engine_.frame();
        } else if (step == "press" || step == "hold" || step == "release" || step == "axis") {
            if (!input) {
                error = "this run takes no scripted input";
                return false;
            }
            if (step == "axis") {
                input->setAxis(s.at("name"), s.at("value").get<float>());
                return true;
            }
            const std::string key = s.at("key");
            if (step == "press") {
                input->pressOnce(key);
                engine_.frame();
            } else if (step == "release") {
                input->release(key);
            } else {
                input->hold(key);
                if (s.contains("seconds")) {
                    engine_.runSeconds(s["seconds"].get<double>());
                    input->release(key);
                }
            }
        } else if (step == "dump") {
            return writeDump(engine_, s.at("file"), error);
        } else if (step == "screenshot") {
            if (!runnerHooks().screenshot) {
                error = "screenshots need a renderer (--offscreen)";
                return false;
            }
            return runnerHooks().screenshot(engine_, s.at("file"), error);
        }
    } catch (const std::exception& e) {
        error = std::string("bad step: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace qv
