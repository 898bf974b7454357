#include "level/course/course_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <random>

#include "game_data/level_catalogue.h"
#include "game_data/level_loader.h"
#include "level/car_recovery.h"
#include "level/course/car_body.h"
#include "level/course/course_mesh.h"
#include "level/course/course_progress.h"
#include "level/course/course_theme.h"
#include "level/course/opponent_pace.h"
#include "level/course/stunt_dressing.h"
#include "level/course/stunt_track.h"
#include "level/course/track_gravity.h"
#include "level/zones/respawn_zone.h"
#include "platform/core/engine.h"
#include "platform/core/json_schema.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/user_settings.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/checkpoint.h"
#include "platform/vehicle/waypoint_speed.h"

namespace qv {

namespace {

using Json = nlohmann::json;

// Where a gap jump that names no speed lands its cars: this far past the far edge.
constexpr float kGapLandingRoom = 15.0f;

// Value noise on a lattice, hashed from the seed: repeatable terrain for a given course.
struct Noise {
    unsigned seed;
    float lattice(int x, int z) const {
        // The casts to unsigned wrap negative cells round in a defined way, so ground on either
        // side of the origin hashes alike. The lowest 16 bits of the mix are then stretched over
        // -1..1: 0 becomes -1 and 65535 becomes 1.
        unsigned h = seed ^ (unsigned(x) * 73856093u) ^ (unsigned(z) * 19349663u);
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        return float(h & 0xffff) / 65535.0f * 2.0f - 1.0f;
    }
    // Blends the four lattice corners around the point. floor, not a plain cast, finds the cell,
    // so x = -0.3 falls in cell -1 with fx 0.7. The curve on fx and fz flattens the blend at cell
    // borders, so no creases show there.
    float value(float x, float z) const {
        const int x0 = int(std::floor(x)), z0 = int(std::floor(z));
        float fx = x - x0, fz = z - z0;
        fx = fx * fx * (3 - 2 * fx);
        fz = fz * fz * (3 - 2 * fz);
        const float a = lattice(x0, z0), b = lattice(x0 + 1, z0), c = lattice(x0, z0 + 1),
                    d = lattice(x0 + 1, z0 + 1);
        return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fz);
    }
    // Adds four layers, each at half the strength and twice the detail of the one before. The
    // strengths add up to 1.875, and dividing by that sum keeps the result within -1..1.
    float fbm(float x, float z) const {
        float sum = 0, amp = 1, freq = 1, norm = 0;
        for (int o = 0; o < 4; ++o) {
            sum += amp * value(x * freq, z * freq);
            norm += amp;
            amp *= 0.5f;
            freq *= 2.0f;
        }
        return sum / norm;
    }
};

// Eases from 0 to 1 with a level start and end, so the stretches it blends meet without a kink. t
// = 0.25 gives 0.0625 * 2.5 = 0.156, and values outside 0..1 are held at the ends.
float smoothstep01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Takes only the heading and ignores slope, so whatever uses it stays upright on a hill. A forward
// of (1, 0, 0) gives 90 degrees, which turns +z to +x.
glm::quat headingRotation(const glm::vec3& forward) {
    return glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0, 1, 0));
}

// Resolves "@Name" by object name among the scene's objects while course objects are made.
class ByNameContext : public FieldContext {
public:
    explicit ByNameContext(Engine& e) : engine_(e) {}
    bool dryRun() const override { return false; }
    GameObject* object(const std::string& id) override { return engine_.find(id, true); }
    bool hasObject(const std::string& id) const override {
        return engine_.find(id, true) != nullptr;
    }
    bool hasComponent(const std::string& id, const TypeInfo* type) const override {
        GameObject* o = engine_.find(id, true);
        if (!o) return false;
        // With no type given, a component of whatever kind will do. A type that has no isInstance
        // test matches nothing.
        for (auto& c : o->components())
            if (!type || (type->isInstance && type->isInstance(c.get()))) return true;
        return false;
    }

private:
    Engine& engine_;
};

// Every key a course description may have. The builder reads them with defaults, so a
// misspelt or mistyped key is caught here rather than quietly built as the default.
JsonSchema makeCourseSchema() {
    using T = JsonType;
    constexpr auto Required = JsonKey::Required;
    constexpr auto Optional = JsonKey::Optional;
    // Only the position is required. The dimensions may be left out because readPath fills them
    // from the named size.
    const JsonSchema kicker = {
        {"s", T::Number, Required},   {"size", T::String},   {"length", T::Number},
        {"height", T::Number},        {"gap", T::Number},    {"landing", T::Number},
        {"landingLength", T::Number}, {"water", T::Boolean}, {"speed", T::Number}};
    const JsonSchema raise = {{"from", T::Number, Required},
                              {"to", T::Number, Required},
                              {"height", T::Number},
                              {"slope", T::Number},
                              {"pillars", T::Boolean}};
    const JsonSchema bank = {{"from", T::Number, Required},
                             {"to", T::Number, Required},
                             {"angle", T::Number, Required},
                             {"ease", T::Number},
                             {"speed", T::Number}};
    const JsonSchema halfPipe = {
        {"from", T::Number, Required}, {"to", T::Number, Required}, {"radius", T::Number}};
    const JsonSchema loop = {
        {"s", T::Number, Required}, {"radius", T::Number}, {"speed", T::Number}};
    const JsonSchema corkscrew = {{"s", T::Number, Required},
                                  {"length", T::Number},
                                  {"radius", T::Number},
                                  {"speed", T::Number}};
    const JsonSchema obstacle = {{"s", T::Number, Required},
                                 {"kind", T::String, Required},
                                 {"count", T::Integer},
                                 {"lateral", T::Number},
                                 {"spread", T::Number}};
    const JsonSchema terrain = {{"size", T::Number},
                                {"resolution", T::Integer},
                                {"amplitude", T::Number},
                                {"scale", T::Number},
                                {"gapDepth", T::Number}};
    const JsonSchema pace = {{"cruise", T::Number}, {"corner", T::Number}, {"jump", T::Number}};
    const JsonSchema visual = {
        {"shape", T::String}, {"size", T::Vec3}, {"material", T::String}, {"color", T::Colour}};
    const JsonSchema component = {{"type", T::String, Required}, {"fields", T::AnyObject}};
    // "size" here is the collider's box, while the size inside "visual" is that of the drawn
    // shape. The two are independent, and an object may have either, both or neither.
    const JsonSchema placed = {{"name", T::String},
                               {"s", T::Number, Required},
                               {"lateral", T::Number},
                               {"up", T::Number},
                               {"rotation", T::Vec3},
                               {"object", T::String},
                               {"parent", T::String},
                               {"tag", T::String},
                               {"size", T::Vec3},
                               {"center", T::Vec3},
                               {"trigger", T::Boolean},
                               {"active", T::Boolean},
                               {"gate", T::String},
                               {"visual", T::Object, Optional, visual},
                               {"components", T::ObjectList, Optional, component}};
    // Only "points" is required at the top level. When a build step learns to read a new key, the
    // key has to be listed here as well, or the check turns the course away.
    return {
        {"name", T::String},
        {"theme", T::String},
        {"seed", T::Count},
        {"width", T::Number},
        {"spacing", T::Number},
        {"finish", T::Number},
        {"rails", T::Boolean},
        {"waypointSpacing", T::Number},
        {"points", T::Vec3List, Required},
        {"kickers", T::ObjectList, Optional, kicker},
        {"raises", T::ObjectList, Optional, raise},
        {"banks", T::ObjectList, Optional, bank},
        {"halfPipes", T::ObjectList, Optional, halfPipe},
        {"loops", T::ObjectList, Optional, loop},
        {"corkscrews", T::ObjectList, Optional, corkscrew},
        {"obstacles", T::ObjectList, Optional, obstacle},
        {"terrain", T::Object, Optional, terrain},
        {"props", T::Object, Optional, {{"count", T::Integer}}},
        {"opponents", T::Object, Optional, pace},
        {"checkpoints", T::Object, Optional, {{"every", T::Number}}},
        {"place", T::ObjectList, Optional, placed},
        // Read by the results and the level selection (game_data/course_info), not the builder.
        {"medals", T::ObjectList, Optional,
         {{"level", T::Integer, Required},
          {"gold", T::Number, Required},
          {"silver", T::Number, Required},
          {"bronze", T::Number, Required}}},
    };
}

const JsonSchema& courseSchema() {
    static const JsonSchema s = makeCourseSchema();
    return s;
}

// Values the key table lets through but the builder cannot use: a spacing of zero would lay
// samples forever, a negative size turns meshes inside out. Each rule names a key by its path.
struct RangeRule {
    const char* list;  // list the key is in ("" for the top level)
    const char* key;
    float min;
    bool inclusive;  // min itself allowed
    float max;
};

// A key can have a rule only if the schema makes it a number, since outOfRange reads it as one.
// "finish" has no rule here because its limits depend on the road's length; checkDistancesOnRoad
// looks at it later.
constexpr RangeRule kRanges[] = {
    {"", "width", 2.0f, true, 60.0f},
    {"", "spacing", 0.25f, true, 20.0f},
    {"", "waypointSpacing", 1.0f, true, 200.0f},
    {"kickers", "length", 0.0f, false, 200.0f},
    {"kickers", "height", 0.0f, true, 40.0f},
    {"kickers", "gap", 0.0f, true, 150.0f},
    {"kickers", "landing", 0.0f, true, 40.0f},
    {"kickers", "landingLength", 0.0f, false, 300.0f},
    {"kickers", "speed", 0.0f, true, 80.0f},
    {"raises", "height", 0.0f, true, 80.0f},
    {"raises", "slope", 0.0f, false, 400.0f},
    {"banks", "angle", -80.0f, true, 80.0f},
    {"banks", "ease", 0.0f, false, 400.0f},
    {"banks", "speed", 0.0f, true, 80.0f},
    {"halfPipes", "radius", 1.0f, true, 20.0f},
    {"loops", "radius", 6.0f, true, 30.0f},
    {"loops", "speed", 0.0f, true, 80.0f},
    {"corkscrews", "length", 30.0f, true, 300.0f},
    {"corkscrews", "radius", 4.0f, true, 20.0f},
    {"corkscrews", "speed", 0.0f, true, 80.0f},
    {"obstacles", "count", 0.0f, true, 60.0f},
    {"obstacles", "spread", 0.0f, true, 40.0f},
    {"terrain", "size", 10.0f, true, 20000.0f},
    // Metres per noise cell: below a metre the lattice coordinates of a 20 km road leave an int.
    {"terrain", "scale", 1.0f, true, 1e6f},
    {"props", "count", 0.0f, true, 100000.0f},
    {"checkpoints", "every", 0.0f, false, 1e6f},
};

bool outOfRange(const Json& v, const RangeRule& r) {
    // The lower limit is tested as "not inside" so that a NaN counts as out of range too.
    const float x = v.get<float>();
    return !(r.inclusive ? x >= r.min : x > r.min) || x > r.max;
}

std::string rangeText(const RangeRule& r) {
    return fmt::format("must be {} {} and at most {}", r.inclusive ? "at least" : "more than",
                       r.min, r.max);
}

// After the key check: every value within what the builder can use, sizes not negative, each
// stretch ending after it starts. `error` names the key by its path, as the key check does.
bool checkCourseRanges(const Json& d, std::string& error) {
    for (const RangeRule& r : kRanges) {
        if (!*r.list) {
            if (d.contains(r.key) && outOfRange(d[r.key], r)) {
                error = fmt::format("'{}': {}", r.key, rangeText(r));
                return false;
            }
            continue;
        }
        if (!d.contains(r.list)) continue;
        const Json& l = d[r.list];
        // "terrain", "props" and "checkpoints" hold a single object and the other named keys hold
        // lists, so one table serves both. The message gives an index only for lists, as in
        // 'kickers[2].gap'.
        if (l.is_object()) {
            if (l.contains(r.key) && outOfRange(l[r.key], r)) {
                error = fmt::format("'{}.{}': {}", r.list, r.key, rangeText(r));
                return false;
            }
            continue;
        }
        for (std::size_t i = 0; i < l.size(); ++i)
            if (l[i].contains(r.key) && outOfRange(l[i][r.key], r)) {
                error = fmt::format("'{}[{}].{}': {}", r.list, i, r.key, rangeText(r));
                return false;
            }
    }
    // The two ends are read without looking whether they exist. That holds because the schema
    // requires them and checkJson has run by then.
    for (const char* list : {"raises", "banks", "halfPipes"})
        if (d.contains(list))
            for (std::size_t i = 0; i < d[list].size(); ++i)
                if (d[list][i]["to"].get<float>() <= d[list][i]["from"].get<float>()) {
                    error = fmt::format("'{}[{}].to': must be past 'from'", list, i);
                    return false;
                }
    if (d.contains("place"))
        for (std::size_t i = 0; i < d["place"].size(); ++i) {
            const Json& p = d["place"][i];
            for (const char* key : {"size", "visual"}) {
                const Json* v = p.contains(key) ? &p[key] : nullptr;
                // For "visual" the value to test is the "size" inside it. With no such size v
                // becomes null and the entry is passed over.
                if (v && v->is_object()) v = v->contains("size") ? &(*v)["size"] : nullptr;
                if (!v) continue;
                for (int k = 0; k < 3; ++k)
                    if ((*v)[k].get<float>() < 0) {
                        error = fmt::format("'place[{}].{}': sizes must not be negative", i,
                                            std::string(key) == "visual" ? "visual.size" : key);
                        return false;
                    }
            }
        }
    // Names from a short list: kicker sizes, obstacle kinds, zone gates.
    struct Choice {
        const char* list;
        const char* key;
        std::vector<std::string> allowed;
    };
    const Choice choices[] = {{"kickers", "size", {"small", "medium", "large", "air"}},
                              {"obstacles", "kind", {"crate", "barrel", "cone"}},
                              {"place", "gate", {"boost", "slow"}}};
    for (const Choice& c : choices)
        if (d.contains(c.list))
            for (std::size_t i = 0; i < d[c.list].size(); ++i) {
                const Json& item = d[c.list][i];
                if (!item.contains(c.key)) continue;
                const std::string v = item[c.key].get<std::string>();
                if (std::find(c.allowed.begin(), c.allowed.end(), v) == c.allowed.end()) {
                    error = fmt::format("'{}[{}].{}': '{}' is not one of {}", c.list, i, c.key, v,
                                        fmt::join(c.allowed, ", "));
                    return false;
                }
            }
    // The road's own length bounds what the builder lays (samples, waypoints, terrain).
    const Json& pts = d["points"];
    // Points are written as x, z, height, so the first two numbers give the horizontal distance
    // and climbs are not counted. From (0, 0, 0) to (300, 400, 10) adds 500 m.
    float length = 0;
    for (std::size_t i = 1; i < pts.size(); ++i)
        length += std::hypot(pts[i][0].get<float>() - pts[i - 1][0].get<float>(),
                             pts[i][1].get<float>() - pts[i - 1][1].get<float>());
    // Put as "not within" so that a NaN or infinite sum is refused as well.
    if (!(length <= 20000.0f)) {
        error = fmt::format("'points': the road is {:.0f} m long, at most 20000 m", length);
        return false;
    }
    return true;
}

// Once the road is laid: every distance along it within reach of the road, which the courses
// use up to a few metres past the finish. Far off it (a kicker at 1e30 m) the builder's steps
// along the road no longer advance a float and it laid chevrons or checkpoints for ever.
bool checkDistancesOnRoad(const Json& d, float length, std::string& error) {
    constexpr float kReach = 100.0f;
    // A road of 1000 m accepts distances from -100 to 1100. The negated form refuses NaN too.
    auto off = [&](float s) { return !(s >= -kReach && s <= length + kReach); };
    const std::pair<const char*, const char*> keys[] = {
        {"kickers", "s"},   {"obstacles", "s"},    {"place", "s"},
        {"raises", "from"}, {"raises", "to"},      {"banks", "from"},
        {"banks", "to"},    {"halfPipes", "from"}, {"halfPipes", "to"}};
    for (const auto& [list, key] : keys) {
        if (!d.contains(list)) continue;
        for (std::size_t i = 0; i < d[list].size(); ++i)
            if (const float s = d[list][i][key].get<float>(); off(s)) {
                error = fmt::format("'{}[{}].{}': {} m is not on the road (0 .. {:.0f} m)", list, i,
                                    key, s, length);
                return false;
            }
    }
    // A negative finish counts back from the road's end: on 800 m the default -25 lies at 775.
    // build works out finishS_ by the same rule, so the two must be changed together.
    const float fin = d.value("finish", -25.0f);
    const float finishS = fin < 0 ? length + fin : fin;
    if (!(finishS > 0 && finishS <= length)) {
        error = fmt::format(
            "'finish': {} m is not on the road (0 .. {:.0f} m, or back from its end)", fin, length);
        return false;
    }
    return true;
}

}  // namespace

// "theme", "terrain" and "overhead" are not in the required list. The builder copes without them:
// themeFor falls back to the description, buildTerrain makes its own object, and build skips the
// camera.
void CourseBuilder::describe(ClassInfo<CourseBuilder>& c) {
    c.require({"course", "playerCars", "opponents", "finish"})
        .field("course", &CourseBuilder::course)
        .field("theme", &CourseBuilder::theme)
        .field("playerCars", &CourseBuilder::playerCars)
        .field("opponents", &CourseBuilder::opponents)
        .field("finish", &CourseBuilder::finish)
        .field("terrain", &CourseBuilder::terrain)
        .field("overhead", &CourseBuilder::overhead);
}

// Does nothing if a course has been built already or none is named. An unreadable or malformed
// file is logged with its path and leaves the scene without a course.
void CourseBuilder::awake() {
    if (built_ || course.empty()) return;
    const std::string path = Assets::root() + "/courses/" + course + ".json";
    std::ifstream in(path);
    if (!in) {
        log::errorf("course '{}': cannot open '{}'", course, path);
        return;
    }
    Json d;
    try {
        // Comments are allowed in course files, and a syntax error throws so that its position
        // reaches the log.
        d = Json::parse(in, nullptr, true, true);
    } catch (const std::exception& e) {
        log::errorf("course '{}': '{}' is not valid JSON: {}", course, path, e.what());
        return;
    }
    build(d, path);
}

// Fills path_, width_, loops_ and corkscrews_ from the description and creates no objects. The
// catch turns an exception from the JSON reader or from laying the path into one log line and a
// false.
bool CourseBuilder::readPath(const Json& d, const std::string& src) {
    try {
        std::vector<glm::vec3> pts;
        // The file gives x, z and then height, while the world has y up, so the last two are
        // swapped: [10, 20, 3] becomes (10, 3, 20).
        for (auto& p : d.at("points"))
            pts.emplace_back(p.at(0).get<float>(), p.at(2).get<float>(), p.at(1).get<float>());
        if (pts.size() < 2) {
            log::errorf("course '{}': needs at least two points", src);
            return false;
        }
        std::vector<CourseKicker> kickers;
        const Json kickerList = d.value("kickers", Json::array());
        for (auto& k : kickerList) {
            // Named sizes: kickers of 8, 11 and 14 degrees at the lip, and the big air ramp.
            const std::string size = k.value("size", std::string());
            CourseKicker preset;
            if (size == "small")
                preset = {0, 14, 1.0f};
            else if (size == "medium")
                preset = {0, 16, 1.6f};
            else if (size == "large")
                preset = {0, 18, 2.3f};
            else if (size == "air")
                preset = {0, 24, 5.5f, 26, 5.5f, 45};
            else
                preset = {0, 14, 3.0f};  // sizes were checked with the other keys
            CourseKicker c;
            c.s = k.at("s").get<float>();
            // A key given in the description wins over the named size, and one left out falls back
            // to it, so a single dimension of a preset can be adjusted.
            c.length = k.value("length", preset.length);
            c.height = k.value("height", preset.height);
            c.gap = k.value("gap", preset.gap);
            c.landing = k.value("landing", preset.landing);
            c.landingLength = k.value("landingLength", preset.landingLength);
            // The speed does not come from the named size. 0 means that the jump asks for no
            // particular speed, and pieceSpeed then passes it over.
            c.speed = k.value("speed", 0.0f);
            kickers.push_back(c);
        }
        std::vector<CourseRaise> raises;
        const Json raiseList = d.value("raises", Json::array());
        for (auto& r : raiseList)
            raises.push_back({r.at("from").get<float>(), r.at("to").get<float>(),
                              r.value("height", 6.0f), r.value("slope", 40.0f),
                              r.value("pillars", false)});
        std::vector<CourseBank> banks;
        const Json bankList = d.value("banks", Json::array());
        for (auto& b : bankList)
            banks.push_back({b.at("from").get<float>(), b.at("to").get<float>(),
                             b.at("angle").get<float>(), b.value("ease", 20.0f),
                             b.value("speed", 0.0f)});
        std::vector<CourseHalfPipe> halfPipes;
        const Json pipeList = d.value("halfPipes", Json::array());
        for (auto& h : pipeList)
            halfPipes.push_back(
                {h.at("from").get<float>(), h.at("to").get<float>(), h.value("radius", 4.0f)});
        // Loops and corkscrews are not handed to the path. They are kept here until buildTracks
        // fits them to the finished road.
        loops_.clear();
        for (auto& l : d.value("loops", Json::array()))
            loops_.push_back(
                {l.at("s").get<float>(), l.value("radius", 12.0f), l.value("speed", 0.0f)});
        corkscrews_.clear();
        for (auto& c : d.value("corkscrews", Json::array()))
            corkscrews_.push_back({c.at("s").get<float>(), c.value("length", 80.0f),
                                   c.value("radius", 7.0f), c.value("speed", 0.0f)});
        width_ = d.value("width", 12.0f);
        path_.build(pts, d.value("spacing", 2.0f), width_, kickers, raises, banks, halfPipes);
    } catch (const std::exception& e) {
        log::errorf("course '{}': bad road description: {}", src, e.what());
        return false;
    }
    // With fewer than two samples there is no pair to lay asphalt between.
    return path_.samples().size() >= 2;
}

bool CourseBuilder::build(const Json& d, const std::string& src) {
    const auto t0 = std::chrono::steady_clock::now();
    // The order matters: the range check reads values as numbers and lists without testing them,
    // relying on checkJson to have confirmed the types first.
    if (std::string error;
        !checkJson(d, courseSchema(), "", error) || !checkCourseRanges(d, error)) {
        log::errorf("course '{}': {}", src, error);
        return false;
    }
    if (!readPath(d, src)) return false;
    // This check needs the real length of the road, so it comes after readPath. It is also the
    // last one that can refuse the course, and only after it are objects created.
    if (std::string error; !checkDistancesOnRoad(d, path_.length(), error)) {
        log::errorf("course '{}': {}", src, error);
        return false;
    }
    Engine& e = engine();
    root_ = e.createObject("Course");
    builtTheme_ = themeFor(d);
    std::string themeError;
    theme_ = Assets::load<CourseTheme>(builtTheme_, themeError).shared();
    // Without its theme the course is still built and drivable, only bare.
    if (!theme_) log::errorf("course '{}': theme '{}': {}", src, builtTheme_, themeError);
    const float fin = d.value("finish", -25.0f);
    finishS_ = fin < 0 ? path_.length() + fin : fin;

    // Terrain goes first because skirts, pillars and props ask groundHeight how far down the
    // ground is. Stunt pieces come before ditch resets, checkpoints and waypoints, which keep
    // clear of them or run through them.
    buildTerrain(d);
    buildRoad(d);
    buildProps(d);
    buildTracks();
    buildFinish();
    buildDitchResets();
    buildCheckpoints(d);
    buildWaypoints(d);
    placeCars();
    if (GameObject* cam = overhead.get()) {
        // High above the first jump, looking down the road at it.
        const float s = path_.kickers().empty() ? path_.length() * 0.3f : path_.kickers().front().s;
        const PathSample at = path_.at(s);
        cam->transform().setPosition(at.centre - at.forward * 60.0f + glm::vec3(0, 90, 0));
        cam->transform().lookAt(at.centre + at.forward * 20.0f);
    }
    // placeObject collects the gates that dressStunts turns into dressing, so the objects must be
    // placed first.
    const bool placed = placeObjects(d, src);
    dressStunts(d);
    // Set even when the theme or a placed object failed, because the course stands by then and
    // awake must not lay a second one over it.
    built_ = true;
    buildSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return placed && theme_;
}

// Dresses the jumps, gates and checkpoints and lists the course's notable stretches. It runs last
// since it reads the raises, banks, pieces, gates and checkpoints the earlier steps left behind.
void CourseBuilder::dressStunts(const Json& d) {
    StuntDressing dressing(*this, root_, width_);
    const Json t = d.value("terrain", Json::object());
    dressing.markRamps(d.value("kickers", Json::array()), t.value("gapDepth", 7.0f));
    // A raise includes its slopes: from 100 to 200 m with a slope of 40 it is listed as 60 to 240.
    for (const auto& r : path_.raises())
        features_.push_back(
            {r.pillars ? "elevated road" : "raised road", r.from - r.slope, r.to + r.slope});
    for (const auto& b : path_.banks()) features_.push_back({"banked curve", b.from, b.to});
    for (const auto& h : path_.halfPipes()) features_.push_back({"half-pipe", h.from, h.to});
    // Passed once the car is back on the road beyond the piece's foot.
    for (const auto& t : tracks_)
        features_.push_back({t.kindName(), t.footFrom(), t.footTo() + 5.0f});
    // Gate and obstacle kinds were checked with the other keys.
    for (const auto& [kind, s] : gates_) dressing.addGate(kind, s);
    for (float s : checkpointS_) dressing.markCheckpoint(s);
    gates_.clear();
    dressing.placeObstacles(d.value("obstacles", Json::array()));
    dressing.finish();
    // The dressing's own features are added after its work is done, and the sort that follows puts
    // everything in the order a driver meets it.
    features_.insert(features_.end(), dressing.features.begin(), dressing.features.end());
    std::sort(features_.begin(), features_.end(),
              [](const CourseFeature& a, const CourseFeature& b) { return a.from < b.from; });
}

// Props follow the level's theme: a level replayed on this course under another texture set
// gets that set's trees, rocks or buildings.
std::string CourseBuilder::themeFor(const Json& d) const {
    // The component's own theme beats both the description and the level.
    if (!theme.empty()) return theme;
    const std::string own = d.value("theme", std::string("grass"));
    if (const LevelEntry* e = levelEntry(LevelLoader::scene)) {
        // With a level theme of "city", a course marked "city_harbour" keeps its variant, while
        // one marked "grass" is built as "city".
        const std::string family(e->props);
        // A course with its own variant of the level's theme ("city_harbour") keeps it.
        return own.starts_with(family + "_") ? own : family;
    }
    return own;
}

void CourseBuilder::buildTracks() {
    tracks_.clear();
    for (const CourseLoop& l : loops_) tracks_.push_back(StuntTrack::loop(path_, l, width_));
    for (const CourseCorkscrew& c : corkscrews_)
        tracks_.push_back(StuntTrack::corkscrew(path_, c, width_));
    std::sort(tracks_.begin(), tracks_.end(),
              [](const StuntTrack& a, const StuntTrack& b) { return a.entryS() < b.entryS(); });
    if (tracks_.empty()) return;
    for (const StuntTrack& t : tracks_) {
        GameObject* o =
            engine().createObject(t.kind() == StuntTrack::Kind::Loop ? "Loop" : "Corkscrew", root_);
        // Each kind of piece has its own colour of steel, readable from across the course.
        const glm::vec4 steel = t.kind() == StuntTrack::Kind::Loop
                                    ? glm::vec4(0.95f, 0.35f, 0.1f, 1)
                                    : glm::vec4(0.6f, 0.3f, 0.85f, 1);
        // In stretches of 32 frames (20-40 m), like the road, so what is out of view is not drawn.
        for (std::size_t from = 0; from + 1 < t.frames().size(); from += 32) {
            auto surface = std::make_shared<Mesh>(), red = std::make_shared<Mesh>(),
                 white = std::make_shared<Mesh>(), frame = std::make_shared<Mesh>();
            t.addMeshes({surface.get(), red.get(), white.get(), frame.get()}, from, from + 32);
            meshObject("Surface", o, "course_road", glm::vec4(1), surface);
            if (!red->vertices.empty())
                meshObject("KerbRed", o, "course_mark", glm::vec4(0.9f, 0.12f, 0.1f, 1), red);
            if (!white->vertices.empty())
                meshObject("KerbWhite", o, "course_mark", glm::vec4(0.95f, 0.95f, 0.95f, 1), white);
            meshObject("Frame", o, "course_concrete", steel, frame);
        }
        auto gantries = std::make_shared<Mesh>();
        t.addGantries(*gantries, path_, width_);
        meshObject("Gantries", o, "course_concrete", steel, gantries);
        o->setTag("road");
        o->setActive(false);
        std::vector<glm::vec3> vertices;
        std::vector<std::uint32_t> indices;
        t.addCollider(vertices, indices);
        auto* col = o->addComponent<MeshCollider>();
        col->setMesh(std::move(vertices), std::move(indices));
        col->friction = 0.3f;
        o->setActive(true);
    }
    auto* gravity = root_->addComponent<TrackGravity>();
    gravity->setTracks(&tracks_);
    for (const auto& c : playerCars) gravity->cars.push_back(c);
    for (const auto& c : opponents) gravity->cars.push_back(c);
}

// frameUnder gives a negative index when the point does not belong to that piece.
bool CourseBuilder::onStuntTrack(const glm::vec3& p) const {
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [&](const StuntTrack& t) { return t.frameUnder(p) >= 0; });
}

// The height in world space at a world x, z. The terrain samples in its own coordinates, so its
// origin is taken off first and its height added back. Without a terrain the answer is 0, which is
// why buildTerrain has to run before the steps that ask.
float CourseBuilder::groundHeight(float x, float z) const {
    const Terrain* t = terrain_.get();
    if (!t) return 0.0f;
    return terrainOrigin_.y + t->sampleHeight(x - terrainOrigin_.x, z - terrainOrigin_.z);
}

// Makes one drawn object out of a mesh, a material name and a colour. The mesh is shared with the
// object's filter, so the caller need not keep it. If the material fails to load the object is
// still made.
GameObject* CourseBuilder::meshObject(const std::string& name, GameObject* parent,
                                      const std::string& material, const glm::vec4& color,
                                      std::shared_ptr<Mesh> mesh) {
    GameObject* o = engine().createObject(name, parent);
    auto* f = o->addComponent<MeshFilter>();
    f->shape = "";
    f->setMesh(std::move(mesh));
    auto* r = o->addComponent<MeshRenderer>();
    std::string err;
    r->sharedMaterial = Assets::load<Material>(material, err);  // a failure is logged once
    r->color = color;
    return o;
}

// Shapes the ground around the finished path. Each vertex gets a noise height, finds the nearest
// road sample and is blended towards a level just under the road: fully so near it, not at all 30
// m further out.
void CourseBuilder::buildTerrain(const Json& d) {
    const Json t = d.value("terrain", Json::object());
    const float size = t.value("size", 700.0f);
    // This counts vertices along one side, so 129 means 128 cells.
    const int res = std::clamp(t.value("resolution", 129), 9, 513);
    const float amplitude = t.value("amplitude", 12.0f);
    const float scale = t.value("scale", 140.0f);
    const float gapDepth = t.value("gapDepth", 7.0f);
    const Noise noise{d.value("seed", 1u)};

    // Centre the terrain on the road's bounds.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (auto& s : path_.samples()) {
        lo = glm::min(lo, s.centre);
        hi = glm::max(hi, s.centre);
    }
    const glm::vec3 mid = (lo + hi) * 0.5f;
    // The square covers the road with 120 m to spare at either end of its longer side, and is not
    // smaller than "size". A road 600 m across gives max(700, 840) = 840.
    const float span = std::max(size, std::max(hi.x - lo.x, hi.z - lo.z) + 240.0f);
    terrainOrigin_ = glm::vec3(mid.x - span * 0.5f, 0, mid.z - span * 0.5f);

    // The scene's own terrain object when it has one (the level controller refers to it).
    GameObject* go = this->terrain.get();
    if (!go) go = engine().createObject("Terrain", root_);
    const bool wasActive = go->activeSelf();
    go->setActive(false);  // fill the data before the collider and renderer see it
    go->transform().setPosition(terrainOrigin_);
    // The scene's own terrain may arrive turned. groundHeight only subtracts an offset, so the
    // rotation has to be cleared.
    go->transform().setRotation(glm::quat(1, 0, 0, 0));
    auto* terrain = go->getComponent<Terrain>();
    if (!terrain) terrain = go->addComponent<Terrain>();
    terrain->resolution = res;
    terrain->size = glm::vec3(span, 1, span);
    terrain->heights.assign(std::size_t(res) * res, 0.0f);
    const auto& samples = path_.samples();
    // Every terrain vertex within a cell and a half of the road edge is flattened, so the
    // bilinear surface between vertices cannot rise into the asphalt.
    const float cell = span / float(res - 1);
    // With a 12 m road, a span of 700 and 129 vertices, a cell is about 5.5 m and the flat
    // corridor reaches 6 + 8.2 = 14.2 m from the centre line.
    const float corridor = width_ * 0.5f + 1.5f * cell;
    // Tells whether a distance falls in the gap of a jump, widened by one cell at both ends so
    // that the coarse grid still digs the ditch fully. A kicker at 100 m with length 24 and gap 26
    // covers about 118.5 to 155.5 m.
    auto nearGap = [&](float s) {
        for (const auto& k : path_.kickers())
            if (k.gap > 0 && s > k.s + k.length - cell && s < k.s + k.length + k.gap + cell)
                return true;
        return false;
    };
    for (int zi = 0; zi < res; ++zi)
        for (int xi = 0; xi < res; ++xi) {
            const float x = terrainOrigin_.x + span * xi / (res - 1);
            const float z = terrainOrigin_.z + span * zi / (res - 1);
            // The noise is moved from -1..1 to 0..1, so hills rise between 0 and the amplitude.
            float h = amplitude * (noise.fbm(x / scale, z / scale) * 0.5f + 0.5f);
            // Coarse search then a local refine for the nearest road sample.
            std::size_t best = 0;
            // Looking at every sixth sample keeps the cost down, as this runs for each vertex of
            // the grid. The second pass tries the six samples on either side of the best: for
            // sample 12 that is 6 to 18.
            float bestD = 1e30f;
            for (std::size_t i = 0; i < samples.size(); i += 6) {
                const float dx = samples[i].centre.x - x, dz = samples[i].centre.z - z;
                const float dd = dx * dx + dz * dz;
                if (dd < bestD) bestD = dd, best = i;
            }
            const std::size_t from = best > 6 ? best - 6 : 0;
            const std::size_t to = std::min(samples.size(), best + 7);
            for (std::size_t i = from; i < to; ++i) {
                const float dx = samples[i].centre.x - x, dz = samples[i].centre.z - z;
                const float dd = dx * dx + dz * dz;
                if (dd < bestD) bestD = dd, best = i;
            }
            // Distances are compared squared, and the root is taken once for the winner.
            const float dist = std::sqrt(bestD);
            const PathSample& s = samples[best];
            // The height that ramps and raises add is taken off, so the ground stays low beneath
            // them instead of climbing along. The last 0.25 m keeps it below the asphalt.
            const float base = s.centre.y - path_.featureHeight(s.s) - 0.25f;
            // Under a bank the low edge dips below the centre line: the ground drops with it.
            const float dip = width_ * 0.5f * std::abs(std::sin(path_.bankAt(s.s)));
            const float target = (nearGap(s.s) ? base - gapDepth : base) - dip;
            // 0 up to the corridor's edge and 1 from 30 m beyond it, with 0.5 at 15 m.
            const float w = smoothstep01((dist - corridor) / 30.0f);
            // Hills ride on half the road's base height, so high stretches lie in high country.
            // The max keeps the blended ground from sinking below the target level.
            h = glm::mix(target, std::max(h + base * 0.5f, target), w);
            // The road's own base is the floor near it: hills never cover the road.
            if (dist < corridor) h = target;
            terrain->heights[std::size_t(zi) * res + xi] = h;
        }
    if (theme_) terrain->textureLayers = theme_->terrainLayers;
    terrain->heightmapPixelError = 5.0f;
    if (!go->getComponent<TerrainCollider>()) go->addComponent<TerrainCollider>();
    // The collider is told once all the heights are in, whether it was there before or has just
    // been added.
    if (auto* tc = go->getComponent<TerrainCollider>()) tc->markShapeChanged();
    // From here on groundHeight answers from the new terrain.
    terrain_.reset(terrain);
    // A terrain object of the scene that was switched off stays off, while one made here is
    // switched on.
    go->setActive(wasActive || !this->terrain);
}

namespace {

// The road's meshes while they are laid. The visible road comes in stretches of 60 samples
// (120 m) so stretches out of view are not drawn; the collider is one mesh for the whole road.
// Longer stretches would cull less, shorter ones cost a draw each (about 10 us of the software
// driver's main thread, as much as a few hundred triangles).
class RoadLayer {
public:
    struct Stretch {
        std::shared_ptr<Mesh> road = std::make_shared<Mesh>(), sides = std::make_shared<Mesh>(),
                              rails = std::make_shared<Mesh>();
        // Further off, the rails without posts and with one band every four samples, and the
        // sides with one skirt every four samples and half-pipe walls of two facets.
        std::shared_ptr<Mesh> railsFar = std::make_shared<Mesh>();
        std::shared_ptr<Mesh> sidesFar = std::make_shared<Mesh>();
    };

    RoadLayer(const CourseBuilder& course, float width, bool rails)
        : course_(course), width_(width), half_(width * 0.5f), withRails_(rails) {}

    void lay(const std::vector<PathSample>& s) {
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
            Stretch& st = stretchFor(i);
            if (s[i].gap || s[i + 1].gap)
                gapEdge(st, s[i], s[i + 1]);
            else
                surface(st, i, s[i], s[i + 1]);
        }
        for (CoarseRail& c : coarse_) closeCoarse(c);
        for (CoarseSkirt& c : skirts_) closeSkirt(c);
    }

    std::vector<Stretch> stretches = std::vector<Stretch>(1);
    std::vector<glm::vec3> colliderVertices;
    std::vector<std::uint32_t> colliderIndices;

private:
    static constexpr float kRailHeight = 0.9f;
    static constexpr std::size_t kStretchSamples = 60;

    // One side's far band while it is laid: from the first sample's corner to the last's.
    struct CoarseRail {
        bool open = false;
        int side = 0;
        std::size_t stretch = 0, last = 0, samples = 0;
        glm::vec3 from{0}, to{0}, right{0};
    };
    CoarseRail coarse_[2];

    // Four samples (8 m) at a time within a stretch, closed early where the rail breaks off.
    void coarseRail(std::size_t i, int side, glm::vec3 ra, glm::vec3 rb, glm::vec3 right) {
        CoarseRail& c = coarse_[side < 0 ? 0 : 1];
        if (c.open && (c.stretch != i / kStretchSamples || c.last + 1 != i)) closeCoarse(c);
        if (!c.open) c = {true, side, i / kStretchSamples, i, 0, ra, ra, right};
        c.to = rb;
        c.last = i;
        if (++c.samples == 4) closeCoarse(c);
    }

    // One side's far skirt while it is laid, like the far rail band: from the first sample's
    // edge to the last's, down to the ground under each end.
    struct CoarseSkirt {
        bool open = false;
        std::size_t stretch = 0, last = 0, samples = 0;
        glm::vec3 fromTop{0}, fromFoot{0}, toTop{0}, toFoot{0}, out{0};
    };
    CoarseSkirt skirts_[2];

    void coarseSkirt(std::size_t i, int side, glm::vec3 ta, glm::vec3 fa, glm::vec3 tb,
                     glm::vec3 fb, glm::vec3 out) {
        CoarseSkirt& c = skirts_[side < 0 ? 0 : 1];
        if (c.open && (c.stretch != i / kStretchSamples || c.last + 1 != i)) closeSkirt(c);
        if (!c.open) c = {true, i / kStretchSamples, i, 0, ta, fa, ta, fa, out};
        c.toTop = tb;
        c.toFoot = fb;
        c.last = i;
        if (++c.samples == 4) closeSkirt(c);
    }

    void closeSkirt(CoarseSkirt& c) {
        if (!c.open) return;
        c.open = false;
        stretches[c.stretch].sidesFar->addQuad(
            c.fromTop, c.toTop, c.toFoot, c.fromFoot, c.out,
            {glm::length(c.toTop - c.fromTop) / 4, (c.fromTop.y - c.fromFoot.y) / 4});
    }

    void closeCoarse(CoarseRail& c) {
        if (!c.open) return;
        c.open = false;
        Mesh& m = *stretches[c.stretch].railsFar;
        const glm::vec3 low(0, 0.4f, 0), up(0, kRailHeight, 0);
        m.addQuad(c.from + low, c.to + low, c.to + up, c.from + up, -c.right * float(c.side));
        m.addQuad(c.from + low, c.to + low, c.to + up, c.from + up, c.right * float(c.side));
    }

    Stretch& stretchFor(std::size_t sample) {
        const std::size_t k = sample / kStretchSamples;
        if (k >= stretches.size()) stretches.resize(k + 1);
        return stretches[k];
    }

    void colliderQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        // Each quad brings its own four corners and splits into a-b-c and a-c-d. The order of the
        // corners sets which way the triangles face, so callers choose it with care.
        const auto base = std::uint32_t(colliderVertices.size());
        colliderVertices.insert(colliderVertices.end(), {a, b, c, d});
        colliderIndices.insert(colliderIndices.end(),
                               {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    // The lip and the landing edge get a face so the gap reads as a gap.
    void gapEdge(Stretch& st, const PathSample& a, const PathSample& b) {
        if (a.gap && b.gap) return;
        const PathSample& edge = a.gap ? b : a;
        const glm::vec3 l = edge.centre - edge.right * half_, r = edge.centre + edge.right * half_;
        const float down =
            edge.centre.y - course_.groundHeight(edge.centre.x, edge.centre.z) + 0.5f;
        const glm::vec3 out = a.gap ? -edge.forward : edge.forward;
        for (Mesh* m : {st.sides.get(), st.sidesFar.get()})
            m->addQuad(l, r, r - glm::vec3(0, down, 0), l - glm::vec3(0, down, 0), out);
    }

    // Asphalt between two samples, and each side's skirt and rail.
    void surface(Stretch& st, std::size_t i, const PathSample& a, const PathSample& b) {
        const glm::vec3 al = a.centre - a.across * half_, ar = a.centre + a.across * half_;
        const glm::vec3 bl = b.centre - b.across * half_, br = b.centre + b.across * half_;
        // The texture runs by distance over width and repeats once per road width, which keeps it
        // square: on a 12 m road, 24 m gives 2.
        const float v0 = a.s / width_, v1 = b.s / width_;
        const glm::vec3 up = glm::normalize(glm::cross(a.forward, a.across));
        st.road->addTriangle(al, ar, br, {0, v0}, {1, v0}, {1, v1}, up);
        st.road->addTriangle(al, br, bl, {0, v0}, {1, v1}, {0, v1}, up);
        // The collider uses the same four corners as the asphalt, so the car drives on exactly
        // what is seen.
        colliderQuad(al, ar, br, bl);
        // Elevated road returns early: it gets a deck and pillars, but no skirts, rails or
        // half-pipe walls.
        const bool onPillars = course_.path().pillarsAt(a.s) != nullptr;
        if (onPillars) {
            pillars(st, i, a, al, ar);
            return;
        }
        float radius = 0;
        // The eased height of the half-pipe at this sample, with its radius filled in alongside.
        // Below 0.01 the wall would be a sliver, and the ordinary edge with its rail is laid
        // instead.
        const float rise = course_.path().halfPipeAt(a.s, &radius);
        if (rise > 0.01f) {
            for (int side = -1; side <= 1; side += 2)
                wall(st, a, b, side, side < 0 ? al : ar, side < 0 ? bl : br, radius);
            return;
        }
        for (int side = -1; side <= 1; side += 2)
            edge(st, i, a, side, side < 0 ? al : ar, side < 0 ? bl : br);
    }

    // A half-pipe's wall: a quarter circle up from the road's edge, in eight facets, its height
    // eased in at either end of the stretch. A skirt closes it down to the ground behind.
    void wall(Stretch& st, const PathSample& a, const PathSample& b, int side, glm::vec3 ea,
              glm::vec3 eb, float radius) {
        const CoursePath& path = course_.path();
        const float ka = path.halfPipeAt(a.s), kb = path.halfPipeAt(b.s);
        const float reach = glm::radians(80.0f);
        const int facets = 8;
        auto at = [&](const PathSample& p, glm::vec3 edge, float k, int f) {
            const float t = reach * k * float(f) / facets;
            return edge + p.right * (float(side) * radius * std::sin(t)) +
                   glm::vec3(0, radius * (1 - std::cos(t)), 0);
        };
        for (int f = 0; f < facets; ++f) {
            const glm::vec3 p0 = at(a, ea, ka, f), p1 = at(a, ea, ka, f + 1);
            const glm::vec3 q0 = at(b, eb, kb, f), q1 = at(b, eb, kb, f + 1);
            const glm::vec3 inward = glm::normalize(glm::cross(q0 - p0, p1 - p0)) * float(side);
            st.sides->addQuad(p0, q0, q1, p1, inward, {glm::length(q0 - p0) / 4, 0.5f});
            if (side < 0)
                colliderQuad(p0, p1, q1, q0);
            else
                colliderQuad(p0, q0, q1, p1);
        }
        for (int f = 0; f < facets; f += facets / 2) {
            const glm::vec3 p0 = at(a, ea, ka, f), p1 = at(a, ea, ka, f + facets / 2);
            const glm::vec3 q0 = at(b, eb, kb, f), q1 = at(b, eb, kb, f + facets / 2);
            const glm::vec3 inward = glm::normalize(glm::cross(q0 - p0, p1 - p0)) * float(side);
            st.sidesFar->addQuad(p0, q0, q1, p1, inward, {glm::length(q0 - p0) / 4, 0.5f});
        }
        const glm::vec3 topA = at(a, ea, ka, facets), topB = at(b, eb, kb, facets);
        const float ga = course_.groundHeight(topA.x, topA.z) - 0.3f;
        const float gb = course_.groundHeight(topB.x, topB.z) - 0.3f;
        for (Mesh* m : {st.sides.get(), st.sidesFar.get()})
            m->addQuad(topA, topB, glm::vec3(topB.x, gb, topB.z), glm::vec3(topA.x, ga, topA.z),
                       a.right * float(side));
    }

    // Elevated road: a thin deck with open sides, a pillar under it every 16 m.
    void pillars(Stretch& st, std::size_t i, const PathSample& a, glm::vec3 al, glm::vec3 ar) {
        const glm::vec3 drop(0, 0.8f, 0);
        const PathSample& b = course_.path().samples()[i + 1];
        const glm::vec3 bl = b.centre - b.across * half_, br = b.centre + b.across * half_;
        for (Mesh* m : {st.sides.get(), st.sidesFar.get()}) {
            m->addQuad(al, bl, bl - drop, al - drop, -a.right);
            m->addQuad(br, ar, ar - drop, br - drop, a.right);
            m->addQuad(al - drop, bl - drop, br - drop, ar - drop, {0, -1, 0});
        }
        if (i % 8 != 0) return;
        const float ground = course_.groundHeight(a.centre.x, a.centre.z) - 0.5f;
        const float top = a.centre.y - 0.8f;
        if (top - ground < 1.0f) return;
        for (int side = -1; side <= 1; side += 2) {
            const glm::vec3 foot = a.centre + a.right * (float(side) * half_ * 0.55f);
            for (Mesh* m : {st.sides.get(), st.sidesFar.get()})
                meshgen::addBox(*m, glm::vec3(foot.x, (top + ground) * 0.5f, foot.z),
                                {1.4f, top - ground, 1.4f}, headingRotation(a.forward));
        }
    }

    // Side skirts down to the ground, so raised sections stand on something; then the rail.
    void edge(Stretch& st, std::size_t i, const PathSample& a, int side, glm::vec3 ta,
              glm::vec3 tb) {
        const float ga = std::min(ta.y - 0.6f, course_.groundHeight(ta.x, ta.z) - 0.3f);
        const float gb = std::min(tb.y - 0.6f, course_.groundHeight(tb.x, tb.z) - 0.3f);
        st.sides->addQuad(ta, tb, glm::vec3(tb.x, gb, tb.z), glm::vec3(ta.x, ga, ta.z),
                          a.right * float(side), {glm::length(tb - ta) / 4, (ta.y - ga) / 4});
        coarseSkirt(i, side, ta, glm::vec3(ta.x, ga, ta.z), tb, glm::vec3(tb.x, gb, tb.z),
                    a.right * float(side));
        if (!withRails_) return;
        const glm::vec3 off = a.right * (float(side) * 0.15f);
        const glm::vec3 up(0, kRailHeight, 0);
        const glm::vec3 ra = ta + off, rb = tb + off;
        st.rails->addQuad(ra + glm::vec3(0, 0.4f, 0), rb + glm::vec3(0, 0.4f, 0), rb + up, ra + up,
                          -a.right * float(side));
        st.rails->addQuad(ra + glm::vec3(0, 0.4f, 0), rb + glm::vec3(0, 0.4f, 0), rb + up, ra + up,
                          a.right * float(side));
        coarseRail(i, side, ra, rb, a.right);
        if (i % 4 == 0)
            meshgen::addBox(*st.rails, ra + glm::vec3(0, kRailHeight * 0.5f, 0),
                            {0.15f, kRailHeight, 0.15f}, headingRotation(a.forward));
        colliderQuad(ta + off, tb + off, rb + up, ra + up);
    }

    const CourseBuilder& course_;
    const float width_, half_;
    const bool withRails_;
};

// Props are batched per cell of the ground, so the renderer can leave out the cells that are
// behind the camera: one mesh, and one draw, per material of the theme's batches per cell, each
// batch's colour carried by its vertices. Cells are 300 m across: at 150 m a view held twice as
// many draws of a few dozen triangles each for no fewer triangles drawn.
class PropScatter {
public:
    // Per cell, a mesh for each batch that is the first of its material (the others share it).
    using Cells = std::map<std::pair<int, int>, std::vector<std::shared_ptr<Mesh>>>;

    PropScatter(const CourseTheme& theme, unsigned seed) : theme_(theme), rng_(seed) {
        for (std::size_t b = 0; b < theme.batches.size(); ++b) {
            std::size_t first = 0;
            while (theme.batches[first].material != theme.batches[b].material) ++first;
            meshOf_.push_back(first);  // the first batch of b's material (b itself at most)
        }
    }

    // The index of the mesh (in a cell's list) batch `b` is laid into.
    std::size_t meshOf(std::size_t b) const { return meshOf_[b]; }

    // Up to `count` props at random on the terrain square from `origin`, none nearer the road
    // than `clear`; four tries per prop. Returns how many were placed.
    int scatter(const CourseBuilder& course, glm::vec3 origin, float span, float clear, int count) {
        int placed = 0;
        for (int tries = 0; tries < count * 4 && placed < count; ++tries) {
            // A margin of 20 m keeps props off the terrain's rim: with a span of 700 they stand
            // between 20 and 680 m from its origin.
            const float x = origin.x + 20 + (span - 40) * u01();
            const float z = origin.z + 20 + (span - 40) * u01();
            float dist = 0;
            course.path().nearest({x, 0, z}, &dist);
            if (dist < clear) continue;
            // Thin out far away: the player sees the roadside, not the horizon.
            if (dist > 160 && u01() < 0.6f) continue;
            // The prop is sunk by 0.2 m so its foot does not hang in the air on a slope.
            const float y = course.groundHeight(x, z);
            addProp(cellAt(x, z), glm::vec3(x, y - 0.2f, z), unsigned(tries));
            ++placed;
        }
        return placed;
    }

    Cells cells;

private:
    static constexpr float kCellSize = 300.0f;
    std::vector<std::size_t> meshOf_;

    float u01() { return unit_(rng_); }

    std::vector<std::shared_ptr<Mesh>>& cellAt(float x, float z) {
        // floor keeps the cells the same size across the origin: x = -10 falls in cell -1 and not
        // in cell 0.
        auto& cell = cells[{int(std::floor(x / kCellSize)), int(std::floor(z / kCellSize))}];
        // A new cell gets one mesh per batch, in the theme's order. addProp and buildProps find
        // their mesh by the same index.
        if (cell.empty())
            for (std::size_t b = 0; b < theme_.batches.size(); ++b)
                cell.push_back(std::make_shared<Mesh>());
        return cell;
    }

    // One prop standing at `base`: a random scale, then a kind by its share. A rock's corners
    // are jittered from `seed`.
    void addProp(std::vector<std::shared_ptr<Mesh>>& cell, glm::vec3 base, unsigned seed) {
        const float k = 0.7f + 0.6f * u01();
        const float pick = u01();
        for (const PropPart& part : theme_.kindAt(pick).parts) {
            Mesh& m = *cell[meshOf_[part.batch]];
            addPart(part, m, base, k, seed);
            m.paintNew(theme_.batches[part.batch].color);
        }
    }

    void addPart(const PropPart& part, Mesh& m, glm::vec3 base, float k, unsigned seed) {
        const float scale = part.scaled ? k : 1.0f;
        const glm::vec3 at = base + part.at * scale;
        switch (part.shape) {
            case PropPart::Shape::Box: {
                glm::vec3 size = part.size * scale;
                // Separate statements fix the order of the draws. As arguments of one call they
                // could be evaluated in a different order by each compiler, and the same seed
                // would then give different props.
                if (part.sizeRandom) {
                    // Drawn z, y, x: the order the courses were first built with.
                    const float rz = u01(), ry = u01(), rx = u01();
                    size = (part.size + *part.sizeRandom * glm::vec3(rx, ry, rz)) * scale;
                }
                // The angle is drawn only for parts that have a spin, so giving a part one also
                // shifts the random numbers after it.
                const glm::quat turn = part.spin
                                           ? glm::angleAxis(u01() * *part.spin, glm::vec3(0, 1, 0))
                                           : glm::quat(1, 0, 0, 0);
                // Boxes are placed by their centre, so one that stands on the ground is raised by
                // half its height after the random size is known.
                const glm::vec3 centre = part.onGround ? at + glm::vec3(0, size.y * 0.5f, 0) : at;
                meshgen::addBox(m, centre, size, turn);
                break;
            }
            case PropPart::Shape::Cylinder:
                meshgen::addCylinder(m, at, part.radius * scale, part.height * scale,
                                     part.segments);
                break;
            case PropPart::Shape::Cone:
                meshgen::addCone(m, at, part.radius * scale, part.height * scale, part.segments);
                break;
            case PropPart::Shape::Rock:
                meshgen::addRock(m, at, part.radius * scale, seed);
                break;
        }
    }

    const CourseTheme& theme_;
    std::mt19937 rng_;
    std::uniform_real_distribution<float> unit_{0.0f, 1.0f};
};

}  // namespace

void CourseBuilder::buildRoad(const Json& d) {
    const bool withRails = d.value("rails", true);
    RoadLayer layer(*this, width_, withRails);
    layer.lay(path_.samples());
    GameObject* roadObj = engine().createObject("Road", root_);
    for (auto& st : layer.stretches) {
        if (!st.road->vertices.empty())
            meshObject("Asphalt", roadObj, "course_road", glm::vec4(1), st.road);
        if (!st.sides->vertices.empty()) {
            GameObject* sides =
                meshObject("Sides", roadObj, "course_concrete", glm::vec4(1), st.sides);
            // A skirt every four samples (8 m) strays from the road's edge by a few centimetres
            // on the tightest bends: under a pixel from 180 m on. (A deck on pillars has no
            // fewer triangles far off.)
            if (st.sidesFar->triangleCount() < st.sides->triangleCount())
                sides->getComponent<MeshFilter>()->lods = {
                    {180.0f, st.sidesFar->triangleCount(), st.sidesFar}};
        }
        if (withRails && !st.rails->vertices.empty()) {
            GameObject* rails = meshObject("Rails", roadObj, "course_rail", glm::vec4(1), st.rails);
            // Posts are 0.15 m across and the bands 0.5 m high: half a pixel at about 180 m and
            // 600 m, where fog has mostly hidden them too. Past 180 m a band every 8 m strays
            // under a pixel from the road's curve.
            rails->getComponent<MeshFilter>()->lods = {
                {180.0f, st.railsFar->triangleCount(), st.railsFar}, {500.0f, 0, nullptr}};
        }
    }
    roadObj->setTag("road");
    roadObj->setActive(false);
    auto* col = roadObj->addComponent<MeshCollider>();
    col->setMesh(std::move(layer.colliderVertices), std::move(layer.colliderIndices));
    col->friction = 1.0f;
    roadObj->setActive(true);
}

void CourseBuilder::buildProps(const Json& d) {
    const Json p = d.value("props", Json::object());
    int count = std::clamp(p.value("count", 220), 0, 3000);
    // The graphics quality setting thins the roadside out for slower machines.
    if (const auto* settings = engine().service<UserSettingsStore>()) {
        const std::string& q = settings->settings().quality;
        if (q == "low") count = count * 3 / 10;
        if (q == "medium") count = count * 6 / 10;
    }
    const Terrain* t = terrain_.get();
    if (!t || !theme_) return;
    PropScatter scatter(*theme_, d.value("seed", 1u) * 7919u + 17u);
    propCount_ = scatter.scatter(*this, terrainOrigin_, t->size.x, width_ * 0.5f + 9.0f, count);
    GameObject* props = engine().createObject("Props", root_);
    // A mesh is named by the batches laid into it ("Trunks+Foliage+Rocks").
    std::vector<std::string> names(theme_->batches.size());
    for (std::size_t b = 0; b < theme_->batches.size(); ++b) {
        std::string& name = names[scatter.meshOf(b)];
        name += (name.empty() ? "" : "+") + theme_->batches[b].name;
    }
    for (auto& [key, meshes] : scatter.cells)
        for (std::size_t b = 0; b < meshes.size(); ++b)
            if (!meshes[b]->vertices.empty())
                meshObject(names[b], props, theme_->batches[b].material, glm::vec4(1), meshes[b]);
}

void CourseBuilder::buildFinish() {
    const PathSample f = path_.at(finishS_);
    const float half = width_ * 0.5f;
    auto posts = std::make_shared<Mesh>();
    auto banner = std::make_shared<Mesh>();
    const glm::quat rot = headingRotation(f.forward);
    // The posts are 6 m tall and placed by their centre at 3 m. On a 12 m road they stand 6.8 m
    // out, and with their half-width of 0.4 they end at 7.2 m, just where the 14.4 m banner ends.
    for (int side = -1; side <= 1; side += 2)
        meshgen::addBox(*posts,
                        f.centre + f.right * (float(side) * (half + 0.8f)) + glm::vec3(0, 3.0f, 0),
                        {0.8f, 6.0f, 0.8f}, rot);
    meshgen::addBox(*banner, f.centre + glm::vec3(0, 6.2f, 0), {width_ + 2.4f, 1.6f, 0.4f}, rot);
    // The chequered line sits a little above the asphalt so the two never fight for depth.
    meshgen::addBox(*banner, f.centre + glm::vec3(0, 0.04f, 0), {width_, 0.04f, 1.6f}, rot);
    GameObject* arch = engine().createObject("FinishArch", root_);
    meshObject("Posts", arch, "course_concrete", glm::vec4(0.9f, 0.2f, 0.15f, 1), posts);
    meshObject("Banner", arch, "course_finish", glm::vec4(1), banner);
    // The arch is only scenery. What notices the car is the scene's own finish object, which is
    // moved here and has its box fitted to the road if it carries one.
    if (GameObject* fo = finish.get()) {
        fo->transform().setPosition(f.centre);
        fo->transform().setRotation(rot);
        if (auto* box = fo->getComponent<BoxCollider>()) {
            // From the asphalt up, across the road and its rails.
            box->size = glm::vec3(width_ + 4.0f, 5.0f, 3.0f);
            box->center = glm::vec3(0, 2.5f, 0);
            box->isTrigger = true;
            box->markShapeChanged();
        }
    }
}

// Puts a trigger in the ditch of each jump that has a gap, which sends a fallen car back to the
// road before the ramp. It needs tracks_ so the return point can avoid the stunt pieces.
void CourseBuilder::buildDitchResets() {
    const float ditch = 7.0f;
    for (const auto& k : path_.kickers()) {
        if (k.gap <= 0) continue;
        const float mid = k.s + k.length + k.gap * 0.5f;
        const PathSample m = path_.at(mid);
        GameObject* z = engine().createObject("DitchReset", root_);
        z->setActive(false);
        // Follows the sum buildTerrain uses for the ground: road height without the ramp, 0.25 m
        // lower, then down by the ditch.
        const float floorY = m.centre.y - path_.featureHeight(mid) - 0.25f - ditch;
        // The box is 3 m high and placed by its centre, so raising it by 1.5 m stands it on the
        // floor.
        z->transform().setPosition({m.centre.x, floorY + 1.5f, m.centre.z});
        z->transform().setRotation(headingRotation(m.forward));
        auto* box = z->addComponent<BoxCollider>();
        box->size = glm::vec3(width_ + 30.0f, 3.0f, k.gap + 30.0f);
        box->isTrigger = true;
        auto* r = z->addComponent<RespawnZone>();
        // Far enough back for a car at rest to reach the ramp's speed again (about 2.5 m/s^2
        // on the way), and never under a loop or corkscrew.
        float backS = k.s - std::max(40.0f, k.speed * k.speed / 5.0f);
        for (const StuntTrack& t : tracks_)
            if (backS > t.footFrom() - 12.0f && backS < t.footTo() + 12.0f)
                backS = t.footFrom() - 12.0f;
        // A ramp close to the start could put the point before the road begins, so it is held at
        // 0.
        const PathSample back = path_.at(std::max(0.0f, backS));
        // The car is set 0.9 m above the asphalt, the same height as on the starting grid, and
        // settles from there.
        r->respawnPosition = back.centre + glm::vec3(0, 0.9f, 0);
        r->respawnEuler = glm::vec3(0, glm::degrees(std::atan2(back.forward.x, back.forward.z)), 0);
        z->setActive(true);
    }
}

// Gathers candidate distances, sorts them and keeps those that are far enough apart and on plain
// road. It reads finishS_, the kickers and the stunt pieces, so these must be known beforehand.
void CourseBuilder::buildCheckpoints(const Json& d) {
    const Json c = d.value("checkpoints", Json::object());
    const float every = std::max(c.value("every", 150.0f), 20.0f);
    // Evenly along the road, and one on solid road a little before every ramp, so a missed
    // jump is tried again with a run-up.
    std::vector<float> at;
    // The regular ones stop 20 m short of the finish.
    for (float s = every; s < finishS_ - 20.0f; s += every) at.push_back(s);
    for (const auto& k : path_.kickers()) at.push_back(k.s - 35.0f);
    for (const auto& t : tracks_) at.push_back(t.footFrom() - 45.0f);
    std::sort(at.begin(), at.end());
    GameObject* parent = engine().createObject("Checkpoints", root_);
    int order = 0;
    float last = -1e9f;
    // Candidates go by in road order and are measured against the last one kept. With one every
    // 150 m and a kicker at 180, the candidates are 145 and 150: 145 is kept and 150 falls away as
    // too close.
    for (float s : at) {
        auto onRamp = [&](const CourseKicker& k) {
            return s > k.s - 5.0f && s < k.s + k.length + k.gap + 10.0f;
        };
        // A reset must not land the car in a loop's or corkscrew's footprint.
        auto underTrack = [&](const StuntTrack& t) {
            return s > t.footFrom() - 12.0f && s < t.footTo() + 12.0f;
        };
        if (s < 30.0f || s - last < 25.0f ||
            std::any_of(path_.kickers().begin(), path_.kickers().end(), onRamp) ||
            std::any_of(tracks_.begin(), tracks_.end(), underTrack))
            continue;
        last = s;
        const PathSample p = path_.at(s);
        // The number rises only for checkpoints that are kept, so they count 1, 2, 3 along the
        // road without holes.
        GameObject* o = engine().createObject(fmt::format("Checkpoint{:02}", ++order), parent);
        o->setActive(false);
        o->transform().setPosition(p.centre);
        o->transform().setRotation(headingRotation(p.forward));
        auto* box = o->addComponent<BoxCollider>();
        box->size = glm::vec3(width_ + 4.0f, 6.0f, 3.0f);
        box->center = glm::vec3(0, 3.0f, 0);
        box->isTrigger = true;
        o->addComponent<Checkpoint>()->order = order;
        // Remembered so that dressStunts can mark the same places.
        checkpointS_.push_back(s);
        o->setActive(true);
    }
    checkpointCount_ = order;
}

void CourseBuilder::placeCars() {
    // The player's car at the front of the grid, the four opponents two rows behind it.
    const float start = 14.0f;
    const float lane = width_ * 0.22f;
    auto put = [&](GameObject* o, float s, float lateral) {
        if (!o) return;
        auto* progress = o->getComponent<CourseProgress>();
        if (!progress) progress = o->addComponent<CourseProgress>();
        progress->setCourse(this);
        const PathSample p = path_.at(s);
        const glm::vec3 pos = p.centre + p.right * lateral + glm::vec3(0, 0.9f, 0);
        const glm::quat rot = headingRotation(p.forward);
        o->transform().setPosition(pos);
        o->transform().setRotation(rot);
        if (auto* rb = o->getComponent<Rigidbody>()) {
            rb->movePosition(pos);
            rb->moveRotation(rot);
        }
    };
    for (auto& car : playerCars) {
        put(car.get(), start + 8, 0);
        // The player's way back onto this road.
        if (GameObject* o = car.get()) {
            auto* recovery = o->getComponent<CarRecovery>();
            if (!recovery) recovery = o->addComponent<CarRecovery>();
            recovery->setCourse(this);
            recovery->others = opponents;
        }
    }
    const float slots[4][2] = {
        {start, -lane}, {start, lane}, {start - 8, -lane}, {start - 8, lane}};
    for (std::size_t i = 0; i < opponents.size() && i < 4; ++i)
        put(opponents[i].get(), slots[i][0], slots[i][1]);
    // Opponents race the player: a light pace band and room for the other cars.
    std::vector<Ref<GameObject>> everyone = playerCars;
    everyone.insert(everyone.end(), opponents.begin(), opponents.end());
    for (auto& o : opponents)
        if (GameObject* g = o.get(); g && g->getComponent<AIDriver>()) {
            auto* pace = g->getComponent<OpponentPace>();
            if (!pace) pace = g->addComponent<OpponentPace>();
            pace->players = playerCars;
            pace->rivals = everyone;
        }
}

// The speed the piece of road at s asks of a driver: the run-up and the ramp of a jump that
// names one, a bank built for one, the crests of a raised stretch; 0 elsewhere.
float CourseBuilder::pieceSpeed(float s) const {
    float v = 0;
    auto take = [&v](float piece) { v = v > 0 ? std::min(v, piece) : piece; };
    // A gap jump that names no speed is taken at the one that lands a car well clear of the
    // far edge yet short of what comes after it; the run-up is long enough to brake off a
    // boost gate before the ramp.
    for (const auto& k : path_.kickers()) {
        const float v = k.speed > 0 ? k.speed
                        : k.gap > 0 ? gapClearingSpeed(k, kGapLandingRoom)
                                    : 0;
        if (v > 0 && s > k.s - 70.0f && s <= k.s + k.length + 2.0f) take(v);
    }
    for (const auto& b : path_.banks())
        if (b.speed > 0 && s >= b.from && s <= b.to) take(b.speed);
    for (const auto& t : tracks_)
        if (s > t.footFrom() - 50.0f && s <= t.footTo() + 10.0f) take(t.speed());
    // Where a slope eases onto the deck or off it the road falls away faster than a car does
    // above this speed (curvature 6h/slope^2 at the crest): it would fly off the top, land
    // where the road has turned, and drop off the open side of the deck.
    for (const auto& r : path_.raises()) {
        const float crest = r.slope * std::sqrt(9.81f / (6.0f * std::max(r.height, 0.1f)));
        const float half = r.slope * 0.5f, runUp = 40.0f;
        if ((s > r.from - half - runUp && s <= r.from + 10.0f) ||
            (s > r.to - runUp && s <= r.to + half))
            take(crest);
    }
    return v;
}

// Lays three lines of waypoints, one down the centre and two lanes, and hands them to the drivers.
// tracks_ must be built and sorted by then.
void CourseBuilder::buildWaypoints(const Json& d) {
    const float every = d.value("waypointSpacing", 10.0f);
    // A line of waypoints `offset` metres right of the centre line, from the grid to past the
    // finish, so the drivers keep their line through the volume.
    // A loop or corkscrew takes the line off the road onto its own centre line, its way in and
    // out lined up with the piece's entry and exit; on the piece a lane keeps a little to its
    // side of the centre, so opponents side by side do not meet.
    auto line = [&](const char* name, float offset) {
        GameObject* parent = engine().createObject(name, root_);
        std::vector<Ref<GameObject>> refs;
        int n = 0;
        auto add = [&](const glm::vec3& at, const glm::vec3& forward, float speed, bool inverts) {
            GameObject* w = engine().createObject(fmt::format("{}{:03}", name, n++), parent);
            w->transform().setPosition(at);
            w->transform().setRotation(headingRotation(forward));
            // The speed component is added only where a piece asks for a speed or turns the car
            // over; plain road has bare waypoints.
            if (speed > 0 || inverts) {
                auto* piece = w->addComponent<WaypointSpeed>();
                piece->speed = speed;
                piece->inverts = inverts;
            }
            refs.emplace_back(w);
        };
        std::size_t next = 0;  // the next piece along the road
        for (float s = 14.0f + every; s < path_.length() - 2.0f; s += every) {
            // Once the line comes within 3 m of a piece's entry, that piece's own waypoints are
            // laid. s then jumps in whole steps to at least 6 m past its exit, so no road
            // waypoints lie beneath it.
            while (next < tracks_.size() && s >= tracks_[next].entryS() - 3.0f) {
                const StuntTrack& t = tracks_[next++];
                // The lane is narrowed to at most a fifth of the piece's width: an offset of 2.64
                // m on a piece 8 m wide becomes 1.6.
                const float side = std::clamp(offset, -0.2f * t.width(), 0.2f * t.width());
                const float step = 4.0f;
                float want = step;
                for (std::size_t i = 0; i < t.frames().size(); ++i) {
                    const TrackFrame& f = t.frames()[i];
                    // Frames are skipped until about 4 m have passed since the last waypoint. The
                    // final frame is used in any case, so the line reaches the piece's exit.
                    if (f.along < want && i + 1 < t.frames().size()) continue;
                    want = f.along + step;
                    add(t.surfacePoint(i, side) + f.up * 0.5f, f.forward, t.speed(), true);
                }
                while (s < t.exitS() + 6.0f) s += every;
            }
            const PathSample p = path_.at(s);
            float lateral = offset;
            for (const StuntTrack& t : tracks_) {
                const float side = std::clamp(offset, -0.2f * t.width(), 0.2f * t.width());
                // The move towards the entry begins 45 m before the foot and is complete 5 m
                // before it. On the way out the line holds the exit's offset until 5 m past the
                // foot and is back in its lane at 45 m.
                const float in = smoothstep01((s - (t.footFrom() - 45.0f)) / 40.0f);
                const float out = 1.0f - smoothstep01((s - (t.footTo() + 5.0f)) / 40.0f);
                if (s <= t.entryS() && in > 0)
                    lateral = glm::mix(offset, t.entryLateral() + side, in);
                else if (s >= t.exitS() && out > 0 && s < t.footTo() + 45.0f)
                    lateral = glm::mix(offset, t.exitLateral() + side, out);
            }
            add(p.centre + p.across * lateral + glm::vec3(0, 0.5f, 0), p.forward, pieceSpeed(s),
                false);
        }
        return refs;
    };
    const std::vector<Ref<GameObject>> refs = line("Waypoints", 0.0f);
    // The builder keeps the centre line as its own list of waypoints; the two lanes go only to the
    // opponents.
    for (const auto& w : refs) waypoints_.push_back(w.get());
    // The opponents keep to two lanes either side of the centre line, so a quicker car always
    // has a way past them.
    const std::vector<Ref<GameObject>> lanes[2] = {line("LaneLeft", -width_ * 0.22f),
                                                   line("LaneRight", width_ * 0.22f)};
    const Json pace = d.value("opponents", Json::object());
    // Later levels replaying a course bring quicker opponents: 6% faster at level 20.
    const int level = LevelLoader::scene;
    // Level 1 gives 1.0, level 10 gives 1 + 0.06 * 9 / 19 = 1.028 and level 20 gives 1.06. Outside
    // 1..20 the pace is unchanged.
    const float quicken =
        level >= 1 && level <= 20 ? 1.0f + 0.06f * float(level - 1) / 19.0f : 1.0f;
    for (std::size_t i = 0; i < opponents.size(); ++i)
        if (GameObject* g = opponents[i].get())
            if (auto* ai = g->getComponent<AIDriver>()) {
                // Even opponents take the left lane and odd ones the right, which matches the
                // sides they have on the grid.
                ai->setWaypoints(lanes[i % 2]);
                ai->loop = false;
                // A pace missing from the description keeps the value the driver already has, and
                // the level's factor applies either way.
                ai->cruiseSpeed = pace.value("cruise", ai->cruiseSpeed) * quicken;
                ai->cornerSpeed = pace.value("corner", ai->cornerSpeed) * quicken;
                // The jump speed is not quickened, because a faster take-off would change where
                // the car lands.
                ai->jumpSpeed = pace.value("jump", ai->jumpSpeed);
            }
    // A player car is given the centre line only if it carries an AIDriver.
    for (auto& o : playerCars)
        if (GameObject* g = o.get())
            if (auto* ai = g->getComponent<AIDriver>()) {
                ai->setWaypoints(refs);
                ai->loop = false;
            }
}

namespace {

// "size" gives a placed object a box collider, a trigger unless "trigger" says otherwise.
void addPlacedCollider(GameObject& o, const Json& p) {
    // Without "size" the object gets no collider, and "center" and "trigger" then have no effect.
    if (!p.contains("size")) return;
    auto* box = o.addComponent<BoxCollider>();
    box->size = glm::vec3(p["size"][0], p["size"][1], p["size"][2]);
    if (p.contains("center"))
        box->center = glm::vec3(p["center"][0], p["center"][1], p["center"][2]);
    box->isTrigger = p.value("trigger", true);
}

// "visual" gives it a mesh of a built-in shape with a material and colour.
void addPlacedVisual(GameObject& o, const Json& p, FieldContext& ctx) {
    if (!p.contains("visual")) return;
    const Json& v = p["visual"];
    auto* f = o.addComponent<MeshFilter>();
    f->shape = v.value("shape", std::string("box"));
    if (v.contains("size")) f->size = glm::vec3(v["size"][0], v["size"][1], v["size"][2]);
    // A flat pad needs no inner corners: its light is one value and its fog is worked out per
    // pixel, so two triangles draw the same picture as the filter's default 288.
    if (f->shape == "plane") f->segments = 1;
    auto* r = o.addComponent<MeshRenderer>();
    std::string err;
    r->sharedMaterial =
        Assets::load<Material>(v.value("material", std::string("course_prop")), err);
    if (v.contains("color")) FieldCodec<glm::vec4>::decode(v["color"], r->color, ctx);
}

// "components" as a scene file writes them; a bad one is left out with a log line.
bool addPlacedComponents(GameObject& o, const Json& p, const std::string& name, FieldContext& ctx,
                         const std::string& src) {
    bool ok = true;
    const Json components = p.value("components", Json::array());
    for (const Json& c : components) {
        const std::string type = c.at("type");
        const TypeInfo* t = Registry::get().find(type);
        // A type that is registered but cannot be created is reported like an unknown one. The
        // remaining components are still added.
        if (!t || !t->create) {
            log::errorf("course '{}': object '{}': unknown component type '{}'", src, name, type);
            ok = false;
            continue;
        }
        Component* comp = t->create(o);
        const Json fields = c.value("fields", Json::object());
        for (auto& [fname, value] : fields.items()) {
            const FieldInfo* fi = t->field(fname);
            // Cleared before each field, so the logged reason belongs to this field and not to an
            // earlier one.
            ctx.error.clear();
            if (!fi || !fi->set(*comp, value, ctx)) {
                log::errorf("course '{}': object '{}': field '{}' of {}: {}", src, name, fname,
                            type, fi ? ctx.error : std::string("unknown field"));
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace

// Each entry has its own try block, so an exception costs only that object and the rest are still
// placed. The result is false if one or more of them had a problem.
bool CourseBuilder::placeObjects(const Json& d, const std::string& src) {
    if (!d.contains("place")) return true;
    ByNameContext ctx(engine());
    bool ok = true;
    for (const Json& p : d["place"]) {
        const std::string name = p.value("name", std::string("Placed"));
        try {
            if (!placeObject(p, name, ctx, src)) ok = false;
        } catch (const std::exception& e) {
            log::errorf("course '{}': object '{}': {}", src, name, e.what());
            ok = false;
        }
    }
    return ok;
}

// One entry of "place", at its distance along the road, "lateral" metres right of the centre
// line and "up" above it, turned by "rotation" from the road's heading.
bool CourseBuilder::placeObject(const Json& p, const std::string& name, FieldContext& ctx,
                                const std::string& src) {
    const PathSample at = path_.at(p.at("s").get<float>());
    const glm::vec3 euler = p.contains("rotation")
                                ? glm::vec3(p["rotation"][0], p["rotation"][1], p["rotation"][2])
                                : glm::vec3(0);
    const glm::vec3 position =
        at.centre + at.across * p.value("lateral", 0.0f) + glm::vec3(0, p.value("up", 0.0f), 0);
    // The object's own rotation applies first and the road's heading after it, so "rotation" is
    // relative to the road: zero faces along it wherever the object stands.
    const glm::quat rotation = headingRotation(at.forward) * quatFromEuler(euler);
    // "object" moves one of the scene's own objects (cameras the HUD refers to) to its place on
    // this course instead of making a new one.
    if (p.contains("object")) {
        // An object of the scene only takes on the position and rotation; other keys of the entry,
        // such as "size" or "components", are not read for it.
        GameObject* existing = engine().find(p["object"].get<std::string>(), true);
        if (!existing) {
            log::errorf("course '{}': no scene object '{}' to place", src,
                        p["object"].get<std::string>());
            return false;
        }
        existing->transform().setPosition(position);
        existing->transform().setRotation(rotation);
        return true;
    }
    GameObject* parent = root_;
    // A parent name that is not found leaves the object under the course's root.
    if (p.contains("parent"))
        if (GameObject* named = engine().find(p["parent"].get<std::string>(), true)) parent = named;
    GameObject* o = engine().createObject(name, parent);
    // Kept off until collider, visual and components are complete, so they do not start with half
    // their fields set.
    o->setActive(false);
    if (p.contains("tag")) o->setTag(p["tag"].get<std::string>());
    // Noted with its distance for dressStunts, which runs after all the objects are placed.
    if (p.contains("gate")) gates_.emplace_back(p["gate"].get<std::string>(), p["s"].get<float>());
    o->transform().setPosition(position);
    o->transform().setRotation(rotation);
    addPlacedCollider(*o, p);
    addPlacedVisual(*o, p, ctx);
    const bool ok = addPlacedComponents(*o, p, name, ctx, src);
    // The object is kept even if one of its components failed; the result only reports it.
    o->setActive(p.value("active", true));
    return ok;
}

}  // namespace qv
