/*
 * Turns the command line into an Options value from one table, whose rows hold an option's
 * spelling, its help text and a function that checks and stores its value. parseOptions walks
 * argv, finds the row for an option and lets that row's function write into the caller's Options.
 * usage prints the same rows, so a new row is both parsed and listed. Parsing stops at the first
 * error, and fields set before it stay set. Options are checked one at a time, not against each
 * other.
 */
#include "app/options.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

namespace qv {

namespace {

// The whole string must be used up, so "1.5s" is refused. An empty string needs its own test:
// strtod then leaves `end` on the terminator, which looks like a full parse. strtod also reads
// "inf" and "nan", which the callers' accept functions have to turn away.
bool parseNumber(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && !s.empty();
}
// Stricter than the overload above: from_chars takes no leading space or plus sign, and a number
// too big for long comes back as an error. The pointer test refuses trailing characters, as in
// "12x".
bool parseNumber(const std::string& s, long& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Stores an option's value in the options; false when the value is not one the option takes.
using Apply = std::function<bool(Options&, const std::string& value)>;

// One row of the table. A non-empty `value` also tells parseOptions to take the next argument, and
// a row whose `apply` can return false needs a `badValue`, or the user would see an empty message.
struct OptionSpec {
    std::string_view name;
    std::string_view value;  // what --help calls the value; empty for an option without one
    std::string_view help;
    Apply apply;
    std::string_view badValue = {};  // the error for a value `apply` refuses
    std::string_view alias = {};     // a second spelling, not shown in --help
};

// The returned function ignores its value argument, which parseOptions leaves empty for a flag.
Apply flag(bool Options::*field) {
    return [field](Options& o, const std::string&) {
        o.*field = true;
        return true;
    };
}
Apply text(std::string Options::*field) {
    return [field](Options& o, const std::string& v) {
        o.*field = v;
        return true;
    };
}
// A number of type T that `accepts` allows, stored in a field of type Field.
template <class T, class Field>
Apply number(Field Options::*field, bool (*accepts)(T)) {
    // T picks the parseNumber overload, while Field may be narrower or optional: --level parses a
    // long into an optional<int>, which fits because `accepts` has already limited it to 1..20. A
    // refused value leaves the field as it was.
    return [field, accepts](Options& o, const std::string& v) {
        T n{};
        if (!parseNumber(v, n) || !accepts(n)) return false;
        o.*field = n;
        return true;
    };
}

// A clock that never advances (nan) or a wait that never ends (inf) is no run a test can mean.
bool atLeastZero(double d) {
    // nan would fail the comparison by itself; isfinite is there for inf, which would pass it.
    // Zero is accepted.
    return std::isfinite(d) && d >= 0;
}

// Every option, in the order --help lists them.
const std::vector<OptionSpec>& optionTable() {
    // Built on the first call and kept until exit, so the row pointers findOption gives out stay
    // valid.
    static const std::vector<OptionSpec> table = {
        {"--headless", "", "run without a window, audio or GPU at a fixed step",
         flag(&Options::headless)},
        {"--offscreen", "", "render into an offscreen framebuffer (screenshots, benchmarks)",
         flag(&Options::offscreen)},
        {"--scene", "NAME", "start scene (default: the first scene of the build)",
         text(&Options::scene)},
        {"--level", "N", "level number 1..20 for a level scene started directly",
         number<long>(&Options::level, [](long n) { return n >= 1 && n <= 20; }),
         "--level takes a level number from 1 to 20"},
        {"--seconds", "S", "stop after S seconds of frame time",
         number<double>(&Options::seconds, atLeastZero), "--seconds takes a number of seconds"},
        {"--frames", "N", "stop after N frames",
         number<long>(&Options::frames, [](long n) { return n >= 0; }),
         "--frames takes a whole number"},
        {"--until-outcome", "", "stop as soon as the level is won or lost",
         flag(&Options::untilOutcome)},
        {"--dt", "SECONDS", "fixed frame step of a headless run (default 1/60)",
         number<double>(&Options::dt, [](double d) { return std::isfinite(d) && d > 0 && d <= 1; }),
         "--dt takes a step in seconds between 0 and 1"},
        {"--data-dir", "DIR", "where saves, logs and screenshots go", text(&Options::dataDir)},
        {"--assets", "DIR", "the game's data folder", text(&Options::assets)},
        {"--script", "FILE", "run a JSON Lines script of steps (see README)",
         text(&Options::script)},
        {"--dump", "FILE", "write a state dump when the run ends", text(&Options::dump)},
        {"--replay", "FILE", "play a recorded run back (a level's best run: see README)",
         text(&Options::replay)},
        {"--demo", "", "headless demo: plays a level and prints what happened",
         [](Options& o, const std::string&) {
             // The demo implies --headless, so the user need not pass both.
             o.demo = o.headless = true;
             return true;
         }},
        {"--autodrive", "", "let the AI drive the player's car", flag(&Options::autodrive)},
        {"--offline", "", "act as if no network were reachable", flag(&Options::offline)},
        {"--online", "", "act as if a network were reachable (scripted runs)",
         flag(&Options::online)},
        {"--video-ad-result", "R", "finished | skipped | failed, for scripted runs",
         [](Options& o, const std::string& v) {
             o.videoAdResult = v;
             return v == "finished" || v == "skipped" || v == "failed";
         },
         "--video-ad-result takes finished, skipped or failed"},
        {"--load-delay", "S", "make every background scene load take S seconds longer",
         number<double>(&Options::loadDelay, atLeastZero),
         "--load-delay takes a number of seconds"},
        {"--bench-render", "SCENE", "render benchmark of a scene (with --frames, --offscreen)",
         text(&Options::benchRender)},
        {"--bench-race", "SCENE",
         "race benchmark: the autodriver races the level (with --frames, --size)",
         text(&Options::benchRace)},
        {"--size", "WxH", "picture size in pixels (offscreen, or a window not remembered)",
         [](Options& o, const std::string& v) {
             // Splits at the first 'x': "1280x720" gives 1280 and 720. "x720" fails on its empty
             // width and "1280x720x2" on the height "720x2". Both numbers are checked before
             // either is stored, and the upper limit keeps them within int.
             const auto x = v.find('x');
             long w = 0, h = 0;
             if (x == std::string::npos || !parseNumber(v.substr(0, x), w) ||
                 !parseNumber(v.substr(x + 1), h) || w < 16 || h < 16 || w > 16384 || h > 16384)
                 return false;
             o.width = int(w);
             o.height = int(h);
             return true;
         },
         "--size takes WIDTHxHEIGHT in pixels, 16 to 16384 each"},
        {"--verbose", "", "print the whole log on stderr, not only warnings and errors",
         flag(&Options::verbose)},
        {"--help", "", "this text", flag(&Options::help), {}, "-h"},
        {"--version", "", "the game's version", flag(&Options::version)},
    };
    return table;
}

// Matches the whole argument, so "--level=3" is an unknown option. The test for an empty alias
// keeps an empty argument from matching the first row that has no alias.
const OptionSpec* findOption(std::string_view arg) {
    for (const OptionSpec& spec : optionTable())
        if (arg == spec.name || (!spec.alias.empty() && arg == spec.alias)) return &spec;
    return nullptr;
}

}  // namespace

std::string usage() {
    std::string text = "usage: quorvane [options]\n";
    for (const OptionSpec& spec : optionTable()) {
        // The left part is padded to 20 columns, which "--bench-render SCENE" fills exactly; a
        // longer one would push its help text out of line.
        const std::string left = spec.value.empty() ? std::string(spec.name)
                                                    : fmt::format("{} {}", spec.name, spec.value);
        text += fmt::format("  {:<20} {}\n", left, spec.help);
    }
    return text;
}

// Starts at 1 to skip the program's name. An option given twice is applied twice, so the last
// value wins.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const OptionSpec* spec = findOption(arg);
        if (!spec) {
            error = "unknown option " + arg + " (see --help)";
            return false;
        }
        std::string value;
        if (!spec->value.empty()) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            // The next argument is taken as the value whatever it looks like: "--script --demo"
            // names a script file "--demo" and does not start the demo. Moving `i` on keeps the
            // value from being read as an option itself.
            value = argv[++i];
        }
        if (!spec->apply(o, value)) {
            error = spec->badValue;
            return false;
        }
    }
    return true;
}

}  // namespace qv
