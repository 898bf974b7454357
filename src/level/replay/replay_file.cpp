/*
 * Converts recorded runs and ghost tracks to JSON text and back, and moves such text to and from
 * disk. Writer and reader come in pairs that have to change together: replayToJson() with
 * replayFromJson(), packChannel() with unpackChannel(), ghostToJson() with ghostFromJson().
 * Loading a replay only shows that it is well formed; replayFitsThisGame() is the separate test of
 * whether it belongs to this version and course data. Failures come back as false with a line in
 * error, and the parsers fill a local object first, so the caller's object changes only on
 * success.
 */
#include "level/replay/replay_file.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game_data/course_info.h"

namespace qv {

using nlohmann::json;

namespace {

// One input channel of every step as text: "v" or "v*n" (n steps of v) separated by spaces,
// v the shortest decimal that reads back as the very same float.
std::string packChannel(const std::vector<DrivenStep>& steps, float DrivenStep::*channel) {
    // Throttle values 0, 0, 0, 1, 0.5, 0.5 become "0*3 1 0.5*2". The outer loop has no increment
    // of its own: i moves on by the length of each run.
    std::string out;
    char buf[32];
    for (std::size_t i = 0; i < steps.size();) {
        const float v = steps[i].*channel;
        std::size_t n = 1;
        while (i + n < steps.size() && steps[i + n].*channel == v) ++n;
        // to_chars without a precision gives the shortest form that reads back the same, whatever
        // the locale. It writes no terminating zero, so the text is appended up to the end
        // pointer.
        const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        if (!out.empty()) out += ' ';
        out.append(buf, end);
        if (n > 1) out += fmt::format("*{}", n);
        i += n;
    }
    return out;
}

// Reads a channel back into steps[0..count); false on a malformed or miscounted channel.
bool unpackChannel(const std::string& text, std::size_t count, std::vector<DrivenStep>& steps,
                   float DrivenStep::*channel) {
    std::size_t at = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        float v = 0;
        // from_chars skips no leading blanks, which is why the loop steps over them itself, and it
        // leaves r.ptr at the first character it did not use: a '*', a space or the end.
        auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        // A value without a '*' stands for a single step.
        std::size_t n = 1;
        if (p < end && *p == '*') {
            r = std::from_chars(p + 1, end, n);
            // packChannel() never writes a count of 0, so one is taken as damage.
            if (r.ec != std::errc() || n == 0) return false;
            p = r.ptr;
        }
        if (at + n > count) return false;
        for (std::size_t k = 0; k < n; ++k) steps[at++].*channel = v;
    }
    // Too few values fail as well: "0*3 1" holds four and does not pass for a count of 5. Empty
    // text passes only for a run of no steps.
    return at == count;
}

// The hash is stored as text because many JSON readers keep numbers as doubles, which are exact
// for whole numbers only up to 2^53. It is padded to 16 digits: 255 becomes 00000000000000ff.
std::string hex64(std::uint64_t v) {
    return fmt::format("{:016x}", v);
}

}  // namespace

std::string replayToJson(const Replay& r) {
    json frames = json::array();
    // Equal neighbouring frame steps are folded into [count, step] pairs: 0.02, 0.02, 0.02, 0.04
    // becomes [[3,0.02],[1,0.04]].
    for (std::size_t i = 0; i < r.frames.size();) {
        std::size_t n = 1;
        while (i + n < r.frames.size() && r.frames[i + n] == r.frames[i]) ++n;
        frames.push_back(json::array({n, r.frames[i]}));
        i += n;
    }
    // Whether the player or a driver set them, as 1 and 0, packed like the inputs.
    std::vector<DrivenStep> who(r.steps);
    // packChannel() takes a float member, so a copy of the steps carries the flag in its throttle;
    // r.steps itself stays untouched.
    for (DrivenStep& w : who) w.throttle = w.byPlayer ? 1.0f : 0.0f;
    const json steps = {{"count", r.steps.size()},
                        {"throttle", packChannel(r.steps, &DrivenStep::throttle)},
                        {"brake", packChannel(r.steps, &DrivenStep::brake)},
                        {"steer", packChannel(r.steps, &DrivenStep::steer)},
                        {"handbrake", packChannel(r.steps, &DrivenStep::handbrake)},
                        {"byPlayer", packChannel(who, &DrivenStep::throttle)}};
    const json doc = {
        {"replay", Replay::kFormat},
        {"version", r.version},
        {"level", r.level},
        {"scene", r.scene},
        {"car", r.car},
        {"course", r.course},
        {"seed", r.seed},
        {"data", hex64(r.dataHash)},
        {"start",
         {{"time", r.start.time},
          {"realtime", r.start.realTime},
          {"accumulator", r.start.accumulator},
          {"timeScale", r.start.timeScale}}},
        {"result", {{"timeMs", r.timeMs}, {"stunt", r.stunt}}},
        {"frames", std::move(frames)},
        {"steps", steps},
        {"pauses", r.pauses},
        {"resets", r.resets},
    };
    return doc.dump() + "\n";
}

bool replayFromJson(const std::string& text, Replay& r, std::string& error) {
    json d;
    // Parsing has a try of its own so that text which is no JSON at all gets a plainer message
    // than a replay with missing or mistyped fields.
    try {
        d = json::parse(text);
    } catch (const std::exception&) {
        error = "is not a replay (not JSON)";
        return false;
    }
    // at() and get() throw on a missing key or a wrong type, so the single catch below covers the
    // field reads and they need no checks of their own.
    try {
        if (!d.is_object() || !d.contains("replay")) {
            error = "is not a replay";
            return false;
        }
        // The format is compared before the other fields are read, so a file of another format is
        // reported as that and not as a damaged one.
        if (d.at("replay").get<int>() != Replay::kFormat) {
            error = fmt::format("is a replay of format {}; this game reads format {}",
                                d.at("replay").dump(), Replay::kFormat);
            return false;
        }
        Replay out;
        out.version = d.at("version").get<std::string>();
        out.level = d.at("level").get<int>();
        out.scene = d.at("scene").get<std::string>();
        out.car = d.at("car").get<int>();
        out.course = d.at("course").get<std::string>();
        out.seed = d.at("seed").get<std::uint32_t>();
        out.dataHash = std::stoull(d.at("data").get<std::string>(), nullptr, 16);
        const json& s = d.at("start");
        // These four are matched by position, so their order has to follow Engine::ClockState.
        out.start = {s.at("time").get<double>(), s.at("realtime").get<double>(),
                     s.at("accumulator").get<double>(), s.at("timeScale").get<double>()};
        out.timeMs = d.at("result").at("timeMs").get<std::int32_t>();
        out.stunt = d.at("result").at("stunt").get<std::int32_t>();
        for (const json& f : d.at("frames")) {
            const auto n = f.at(0).get<std::size_t>();
            out.frames.insert(out.frames.end(), n, f.at(1).get<double>());
        }
        const json& st = d.at("steps");
        const auto count = st.at("count").get<std::size_t>();
        // unpackChannel() writes into existing elements and adds none, so both vectors get their
        // full size first.
        out.steps.resize(count);
        std::vector<DrivenStep> who(count);
        const std::pair<const char*, float DrivenStep::*> channels[] = {
            {"throttle", &DrivenStep::throttle},
            {"brake", &DrivenStep::brake},
            {"steer", &DrivenStep::steer},
            {"handbrake", &DrivenStep::handbrake}};
        for (const auto& [name, channel] : channels)
            if (!unpackChannel(st.at(name).get<std::string>(), count, out.steps, channel)) {
                error = fmt::format("is not a whole replay (its '{}' inputs are damaged)", name);
                return false;
            }
        if (!unpackChannel(st.at("byPlayer").get<std::string>(), count, who,
                           &DrivenStep::throttle)) {
            error = "is not a whole replay (who drove is damaged)";
            return false;
        }
        // Undoes the packing of who: the flag travelled as a throttle, and a value other than 0
        // means the player drove.
        for (std::size_t i = 0; i < count; ++i) out.steps[i].byPlayer = who[i].throttle != 0;
        // Older files of this format have no pauses: they had none.
        if (const auto p = d.find("pauses"); p != d.end()) out.pauses = p->get<std::vector<long>>();
        // Nor resets: those made before the key was kept had none pressed.
        if (const auto p = d.find("resets"); p != d.end()) out.resets = p->get<std::vector<long>>();
        r = std::move(out);
        return true;
    } catch (const std::exception& e) {
        error = fmt::format("is not a whole replay ({})", e.what());
        return false;
    }
}

// Versions are compared as whole strings, so even "1.2" and "1.2.0" count as different. A level
// that has no course here gives the same message as one whose course file or hash differs.
bool replayFitsThisGame(const Replay& r, const std::string& version, std::string& error) {
    if (r.version != version) {
        error = fmt::format("was recorded by version {} of the game; this is version {}", r.version,
                            version);
        return false;
    }
    const CourseInfo* course = courseInfo(r.level);
    if (!course || course->file != r.course || course->dataHash != r.dataHash) {
        error = fmt::format(
            "was recorded on other course data for level {} ('{}'); it cannot "
            "be played on the courses installed",
            r.level, r.course);
        return false;
    }
    return true;
}

bool loadReplayFile(const std::string& path, Replay& r, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("cannot read the replay '{}'", path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!replayFromJson(text.str(), r, error)) {
        // The messages of replayFromJson() start with a verb so that the path can go in front as
        // the subject: 'a.json' is not a replay.
        error = fmt::format("'{}' {}", path, error);
        return false;
    }
    return true;
}

bool saveTextFile(const std::string& path, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The outcome is not looked at here: if the folder could not be made, opening the temporary
    // file fails and reports it.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string tmp = path + ".tmp";
    {
        // The inner block closes the stream before the rename, since Windows can refuse to rename
        // a file that is still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        // The flush comes first because buffered text may meet a full disk only when it is written
        // out; tested earlier, the stream could still look good.
        if (!out) {
            error = fmt::format("cannot write '{}'", tmp);
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        error = fmt::format("cannot put '{}' in place: {}", path, ec.message());
        // The message is composed before this call, which overwrites ec with its own outcome.
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Only builds the name; the folder is made by saveTextFile() when something is first written
// there.
std::string bestReplayPath(const std::string& dataDir, int level) {
    return fmt::format("{}/replays/level{}.replay.json", dataDir, level);
}

std::string bestGhostPath(const std::string& dataDir, int level) {
    return fmt::format("{}/replays/level{}.ghost.json", dataDir, level);
}

std::string ghostToJson(const GhostTrack& g) {
    // Centimetres and three decimals of a quaternion: plenty for a car seen at a distance.
    auto round = [](float v, double perUnit) { return std::round(double(v) * perUnit) / perUnit; };
    json poses = json::array();
    // Stops at the shorter of the two lists, so each pose written has both a position and a
    // rotation.
    for (std::size_t i = 0; i < g.positions.size() && i < g.rotations.size(); ++i) {
        const glm::vec3& p = g.positions[i];
        const glm::quat& q = g.rotations[i];
        // Seven numbers a pose: x, y, z, then the quaternion with w first, the order in which
        // ghostFromJson() reads them. A coordinate of 12.3456 goes to 1234.56, rounds to 1235 and
        // is stored as 12.35.
        poses.push_back({round(p.x, 100), round(p.y, 100), round(p.z, 100), round(q.w, 1000),
                         round(q.x, 1000), round(q.y, 1000), round(q.z, 1000)});
    }
    const json doc = {{"ghost", 1},
                      {"car", g.car},
                      {"data", hex64(g.dataHash)},
                      {"stepsPerPose", GhostTrack::kStepsPerPose},
                      {"poses", std::move(poses)}};
    return doc.dump() + "\n";
}

bool ghostFromJson(const std::string& text, GhostTrack& g, std::string& error) {
    try {
        const json d = json::parse(text);
        // RaceGhost turns steps into poses with the constant kStepsPerPose, so a track sampled at
        // another rate would run too fast or too slow.
        if (d.at("stepsPerPose").get<int>() != GhostTrack::kStepsPerPose) {
            error = "ghost sampled at another rate";
            return false;
        }
        GhostTrack out;
        out.car = d.at("car").get<int>();
        out.dataHash = std::stoull(d.at("data").get<std::string>(), nullptr, 16);
        for (const json& p : d.at("poses")) {
            out.positions.emplace_back(p.at(0).get<float>(), p.at(1).get<float>(),
                                       p.at(2).get<float>());
            // Rounding to three decimals leaves the quaternion slightly off unit length, and the
            // slerp of the playback expects unit ones. The glm constructor takes w first, as
            // stored.
            out.rotations.push_back(
                glm::normalize(glm::quat(p.at(3).get<float>(), p.at(4).get<float>(),
                                         p.at(5).get<float>(), p.at(6).get<float>())));
        }
        g = std::move(out);
        return true;
    } catch (const std::exception& e) {
        error = fmt::format("not a ghost track ({})", e.what());
        return false;
    }
}

}  // namespace qv
