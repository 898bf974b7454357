/*
 * Checks and runs the lines of a JSON script that drives the game. A line's "step" value picks a
 * row of stepTable(); checkScriptStep tests the line's arguments against that row and hands back a
 * pointer to it, and runScriptStep later wraps the line in a StepArgs and calls the row's handler.
 * The handlers lean on that check and read their arguments without testing them again. Several of
 * them advance the engine's frames themselves, so game time passes inside a step.
 */
#include "app/script_steps.h"

#include <fmt/format.h>

#include <vector>

#include "app/level_outcome.h"
#include "app/runner.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/vehicle/autodrive.h"
#include "platform/window/sdl_input.h"

namespace qv {

namespace {

using Json = nlohmann::json;

// Number: >= 0 (seconds, timeouts); Signed: -1..1 (a driving axis); Key: a key's name.
enum class Kind { String, Number, Count, Signed, Key };

// One argument of a step. Rows may leave out the trailing members: {"seconds", Kind::Number} is
// required, while {"timeout", Kind::Number, false, 30} may be absent and then reads as 30.
struct Arg {
    const char* name;
    Kind kind;
    bool required = true;
    double byDefault = 0;  // what an optional argument reads as when a line leaves it out
};

// A checked line's arguments, with the row's defaults for those the line leaves out.
class StepArgs {
public:
    // Keeps references only, so the row's argument list and the line must both outlive this
    // object.
    StepArgs(const std::vector<Arg>& args, const Json& line) : args_(args), line_(line) {}
    bool has(const char* name) const { return line_.contains(name); }
    // at() throws when the key is absent, so this suits required arguments only; the table has no
    // optional string or key.
    std::string text(const char* name) const { return line_.at(name).get<std::string>(); }
    double number(const char* name) const {
        return has(name) ? line_.at(name).get<double>() : arg(name).byDefault;
    }
    // The default is stored as a double and cast here: "frames" without "count" turns 1.0 into 1.
    int count(const char* name) const {
        return has(name) ? line_.at(name).get<int>() : static_cast<int>(arg(name).byDefault);
    }

private:
    // Reached only for an argument that the line leaves out. It throws when a handler asks for a
    // name its row does not list, which is a mistake in the table, not in the script.
    const Arg& arg(const char* name) const {
        for (const Arg& a : args_)
            if (std::string_view(a.name) == name) return a;
        throw std::logic_error(std::string("no argument ") + name);
    }
    const std::vector<Arg>& args_;
    const Json& line_;
};

using Handler = bool (*)(Engine&, const StepArgs&, std::string& error);

}  // namespace

// The handler is a plain function pointer, so it carries no state from line to line: what it needs
// comes from the engine and the arguments.
struct ScriptStep {
    const char* name;
    std::vector<Arg> args;
    Handler run;
};

namespace {

bool frames(Engine& engine, const StepArgs& a, std::string&) {
    engine.runFrames(a.count("count"));
    return true;
}

bool wait(Engine& engine, const StepArgs& a, std::string&) {
    engine.runSeconds(a.number("seconds"));
    return true;
}

// Runs frames until `done` holds; false when `timeout` seconds of unscaled frame time pass first.
template <class Done>
bool framesUntil(Engine& engine, double timeout, Done done) {
    // Fixed once, on the unscaled clock, so a time scale of 0 cannot stall the wait: started at 12
    // s with a timeout of 30, it gives up at 42 s.
    const double until = engine.realtimeSinceStartup() + timeout;
    // The condition is tested before the clock. One that already holds costs no frame, one that
    // comes true in the last frame still counts, and a timeout of 0 is a single test without a
    // frame.
    while (!done()) {
        if (engine.realtimeSinceStartup() >= until) return false;
        engine.frame();
    }
    return true;
}

bool waitScene(Engine& engine, const StepArgs& a, std::string& error) {
    const std::string scene = a.text("scene");
    const double timeout = a.number("timeout");
    // A scene that is not in the build list fails at once instead of using up the whole timeout.
    if (engine.scenes().buildIndexOf(scene) < 0) {
        error = "scene '" + scene + "' is not in the build list";
        return false;
    }
    if (framesUntil(engine, timeout, [&] { return engine.scenes().activeSceneName() == scene; }))
        return true;
    error = "scene '" + scene + "' did not become active within " + fmt::format("{}", timeout) +
            " s (active: '" + engine.scenes().activeSceneName() + "')";
    return false;
}

// A level ends in the frame its complete or fail panel shows, as --until-outcome reads it.
bool waitOutcome(Engine& engine, const StepArgs& a, std::string& error) {
    const double timeout = a.number("timeout");
    if (framesUntil(engine, timeout,
                    [&] { return levelOutcome(engine) != LevelOutcome::Undecided; }))
        return true;
    error = "the level was neither won nor lost within " + fmt::format("{}", timeout) + " s";
    return false;
}

// The first component of the object with a handler of that name handles the call.
bool call(Engine& engine, const StepArgs& a, std::string& error) {
    const std::string path = a.text("object");
    const std::string method = a.text("method");
    GameObject* o = engine.find(path);
    if (!o) {
        error = "no active object '" + path + "'";
        return false;
    }
    for (auto& c : o->components())
        if (const TypeInfo* t = c->typeInfo())
            if (const MethodInfo* m = t->method(method)) {
                // Runs within this step, and no frame follows as it does after click and press; a
                // script that needs one adds a "frames" step.
                m->call(*c);
                return true;
            }
    error = "object '" + path + "' has no handler '" + method + "'";
    return false;
}

bool click(Engine& engine, const StepArgs& a, std::string& error) {
    // The hook stays empty until installUi fills it, and calling an empty std::function would
    // throw, so the step fails with a message instead.
    if (!runnerHooks().click) {
        error = "clicking needs the UI";
        return false;
    }
    if (!runnerHooks().click(engine, a.text("object"), error)) return false;
    // The hook only queues the tap. This frame lets the UI route it before the next step starts.
    engine.frame();
    return true;
}

// Shared by press, hold, release and axis. Null, with `error` set, when the engine's input source
// is of another type.
ScriptedInput* scriptedInput(Engine& engine, std::string& error) {
    auto* input = dynamic_cast<ScriptedInput*>(engine.inputSource());
    if (!input) error = "this run takes no scripted input";
    return input;
}

bool press(Engine& engine, const StepArgs& a, std::string& error) {
    ScriptedInput* input = scriptedInput(engine, error);
    if (!input) return false;
    input->pressOnce(a.text("key"));
    // Gives the game a frame to read the key before the next step.
    engine.frame();
    return true;
}

// With "seconds" the step runs the game that long and then lets the key go. Without it the step
// returns at once with the key still down, and the following steps run with it held until a
// "release".
bool hold(Engine& engine, const StepArgs& a, std::string& error) {
    ScriptedInput* input = scriptedInput(engine, error);
    if (!input) return false;
    const std::string key = a.text("key");
    input->hold(key);
    // Asked through has(), because number() would read a missing value as 0 and the key would be
    // released straight away.
    if (a.has("seconds")) {
        engine.runSeconds(a.number("seconds"));
        input->release(key);
    }
    return true;
}

bool release(Engine& engine, const StepArgs& a, std::string& error) {
    ScriptedInput* input = scriptedInput(engine, error);
    if (!input) return false;
    input->release(a.text("key"));
    return true;
}

// Runs no frame. The value is not clamped here, since Kind::Signed has already held it to -1..1.
bool axis(Engine& engine, const StepArgs& a, std::string& error) {
    ScriptedInput* input = scriptedInput(engine, error);
    if (!input) return false;
    input->setAxis(a.text("name"), static_cast<float>(a.number("value")));
    return true;
}

bool dump(Engine& engine, const StepArgs& a, std::string& error) {
    return writeDump(engine, a.text("file"), error);
}

bool screenshot(Engine& engine, const StepArgs& a, std::string& error) {
    if (!runnerHooks().screenshot) {
        error = "screenshots need a renderer (--offscreen)";
        return false;
    }
    return runnerHooks().screenshot(engine, a.text("file"), error);
}

// The AI takes the player's car from the end of this frame on, as --autodrive does from the
// start (a run that should finish late: stand still for a while, then let it drive).
bool autodrive(Engine& engine, const StepArgs&, std::string&) {
    installAutodrive(engine);
    return true;
}

// Every step, what it takes and what runs it (the README's script table says the same).
const std::vector<ScriptStep>& stepTable() {
    // Built on first use and never changed, so the row pointers that checkScriptStep hands out
    // stay valid while the script runs.
    static const std::vector<ScriptStep> table = {
        {"frames", {{"count", Kind::Count, false, 1}}, frames},
        {"wait", {{"seconds", Kind::Number}}, wait},
        {"wait_scene", {{"scene", Kind::String}, {"timeout", Kind::Number, false, 30}}, waitScene},
        {"wait_outcome", {{"timeout", Kind::Number, false, 300}}, waitOutcome},
        {"call", {{"object", Kind::String}, {"method", Kind::String}}, call},
        {"click", {{"object", Kind::String}}, click},
        {"press", {{"key", Kind::Key}}, press},
        {"hold", {{"key", Kind::Key}, {"seconds", Kind::Number, false}}, hold},
        {"release", {{"key", Kind::Key}}, release},
        {"axis", {{"name", Kind::String}, {"value", Kind::Signed}}, axis},
        {"dump", {{"file", Kind::String}}, dump},
        {"screenshot", {{"file", Kind::String}}, screenshot},
        {"autodrive", {}, autodrive},
    };
    return table;
}

// Tests type and range together; the bounds themselves pass. Each numeric case asks for the type
// first, because get() throws on a string. Count refuses 3.0, which JSON reads as a floating-point
// value, while Number takes both 3 and 3.0.
bool fits(Kind kind, const Json& value) {
    switch (kind) {
        case Kind::String:
        case Kind::Key:  // a string here; its name is checked apart, so the message can say it
            return value.is_string();
        case Kind::Signed:
            return value.is_number() && value.get<double>() >= -1 && value.get<double>() <= 1;
        case Kind::Count:
            return value.is_number_integer() && value.get<long long>() >= 0;
        case Kind::Number:
            return value.is_number() && value.get<double>() >= 0;
    }
    // Every Kind has a case above. A new one without a case would end here and have all its values
    // refused.
    return false;
}

// Completes the message "... must be", so each text is a noun phrase.
const char* described(Kind kind) {
    switch (kind) {
        case Kind::String:
            return "a string";
        case Kind::Key:
            return "a key name";
        case Kind::Signed:
            return "a number from -1 to 1";
        case Kind::Count:
            return "a whole number >= 0";
        case Kind::Number:
            return "a number >= 0";
    }
    return "";
}

// Every argument the line gives is one the step takes, of its type.
bool checkGiven(const ScriptStep& step, const Json& line, std::string& error) {
    for (auto& [key, value] : line.items()) {
        // "step" picks the row and "comment" is free text, so neither is looked up as an argument.
        if (key == "step" || key == "comment") continue;
        const Arg* arg = nullptr;
        for (const Arg& a : step.args)
            if (key == a.name) arg = &a;
        if (!arg) {
            error = std::string("step '") + step.name + "' takes no \"" + key + "\"";
            return false;
        }
        if (!fits(arg->kind, value)) {
            error = std::string("\"") + arg->name + "\" of step '" + step.name + "' must be " +
                    described(arg->kind);
            return false;
        }
        // Comes after fits(), which has made sure that the value is a string.
        if (arg->kind == Kind::Key && !isKeyName(value.get<std::string>())) {
            error = std::string("step '") + step.name + "': no key is named '" +
                    value.get<std::string>() + "' (keys are named in lower case: \"left\", " +
                    "\"space\", \"escape\", \"f9\", ...)";
            return false;
        }
    }
    return true;
}

}  // namespace

// Needs a line that is an object with a string under "step"; at() and the conversion throw
// otherwise, rather than filling `error`.
const ScriptStep* checkScriptStep(const Json& line, std::string& error) {
    const std::string name = line.at("step");
    const ScriptStep* step = nullptr;
    for (const ScriptStep& s : stepTable())
        if (name == s.name) step = &s;
    if (!step) {
        error = "unknown step '" + name + "'";
        return nullptr;
    }
    // Given arguments are checked before missing ones, so a misspelt name is reported itself: a
    // "press" line with "kye" in place of "key" fails with 'takes no "kye"', not with 'needs
    // "key"'.
    if (!checkGiven(*step, line, error)) return nullptr;
    for (const Arg& a : step->args)
        if (a.required && !line.contains(a.name)) {
            error = "step '" + name + "' needs \"" + a.name + "\"";
            return nullptr;
        }
    return step;
}

// `step` must be the row that checkScriptStep returned for this same line, as the handler reads
// the arguments that row promises.
bool runScriptStep(const ScriptStep& step, Engine& engine, const Json& line, std::string& error) {
    return step.run(engine, StepArgs(step.args, line), error);
}

}  // namespace qv
