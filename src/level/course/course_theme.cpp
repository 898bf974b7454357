/*
 * Turns a theme's JSON document into a CourseTheme, or into an error that names the file and the
 * key at fault. The document is checked in two stages: its overall layout against one fixed
 * schema, then each prop part against the keys of its own shape. Batches are read before props,
 * because a part names its batch and is stored with that batch's index. The result is built aside
 * and handed over once everything has passed. Afterwards kindAt turns a random pick into a kind of
 * prop, relying on the list being non-empty and the shares adding up to 1.
 */
#include "level/course/course_theme.h"

#include <cmath>

#include "platform/core/assets.h"
#include "platform/core/json_schema.h"
#include "platform/render/asset_json.h"

namespace qv {
namespace {

using Json = nlohmann::json;

// Parts are checked here only as a list of objects: which keys a part may have depends on its
// shape, so readPart checks those.
const JsonSchema& themeSchema() {
    static const JsonSchema s = {
        {"terrainLayers", JsonType::StringList},
        {"batches",
         JsonType::ObjectList,
         JsonKey::Required,
         {{"name", JsonType::String, JsonKey::Required},
          {"material", JsonType::String},
          {"color", JsonType::Colour}}},
        {"props",
         JsonType::ObjectList,
         JsonKey::Required,
         {{"share", JsonType::Number, JsonKey::Required},
          {"parts", JsonType::AnyObjectList, JsonKey::Required}}},
    };
    return s;
}

// Ties a shape's name in the JSON to its enum value and to the full set of keys a part of that
// shape may carry.
struct ShapeKeys {
    const char* name;
    PropPart::Shape shape;
    JsonSchema keys;
};

// Each shape takes the keys every part has and its own; a key of another shape is unknown.
const std::vector<ShapeKeys>& shapes() {
    auto with = [](JsonSchema own) {
        JsonSchema keys = {{"shape", JsonType::String, JsonKey::Required},
                           {"batch", JsonType::String, JsonKey::Required},
                           {"at", JsonType::Vec3},
                           {"scaled", JsonType::Boolean}};
        keys.insert(keys.end(), own.begin(), own.end());
        return keys;
    };
    // Built once and never changed, so readPart can keep a pointer to an entry.
    static const std::vector<ShapeKeys> s = {
        {"box", PropPart::Shape::Box,
         with({{"size", JsonType::Vec3, JsonKey::Required},
               {"sizeRandom", JsonType::Vec3},
               {"spin", JsonType::Number},
               {"onGround", JsonType::Boolean}})},
        {"cylinder", PropPart::Shape::Cylinder,
         with({{"radius", JsonType::Number, JsonKey::Required},
               {"height", JsonType::Number, JsonKey::Required},
               {"segments", JsonType::Integer, JsonKey::Required}})},
        {"cone", PropPart::Shape::Cone,
         with({{"radius", JsonType::Number, JsonKey::Required},
               {"height", JsonType::Number, JsonKey::Required},
               {"segments", JsonType::Integer, JsonKey::Required}})},
        {"rock", PropPart::Shape::Rock, with({{"radius", JsonType::Number, JsonKey::Required}})},
    };
    return s;
}

// Returns false so that a caller can report and leave in one statement. A message reads like
// "oak.json: 'props[2].parts[0].batch': no batch named 'leaf'".
bool fail(const std::string& file, const std::string& path, const std::string& reason,
          std::string& error) {
    error = file + ": '" + path + "': " + reason;
    return false;
}

// Needs theme.batches filled already. On failure `part` may be half written, so the caller must
// drop it.
bool readPart(const Json& p, const std::string& path, const CourseTheme& theme,
              const std::string& file, PropPart& part, std::string& error) {
    // The shape is checked by hand because it decides which schema the rest of the part is held
    // to.
    if (!p.contains("shape")) return fail(file, path + ".shape", "missing", error);
    if (!p["shape"].is_string())
        return fail(file, path + ".shape", "expected a string, got " + p["shape"].dump(), error);
    const std::string shape = p["shape"].get<std::string>();
    const ShapeKeys* keys = nullptr;
    for (const ShapeKeys& s : shapes())
        if (shape == s.name) keys = &s;
    if (!keys)
        return fail(file, path + ".shape",
                    "unknown shape '" + shape + "' (box, cylinder, cone or rock)", error);
    // Must come before the reads below: operator[] on a const Json requires the key to exist, and
    // this establishes that "batch" does.
    if (!checkJson(p, keys->keys, path, error)) {
        error = file + ": " + error;
        return false;
    }
    const std::string batch = p["batch"].get<std::string>();
    // The list's size, one past the last index, stands for "not found". If two batches share a
    // name, the later one wins.
    part.batch = theme.batches.size();
    for (std::size_t i = 0; i < theme.batches.size(); ++i)
        if (theme.batches[i].name == batch) part.batch = i;
    if (part.batch == theme.batches.size())
        return fail(file, path + ".batch", "no batch named '" + batch + "'", error);
    part.shape = keys->shape;
    part.at = checkedValue(p, "at", glm::vec3(0));
    part.scaled = checkedValue(p, "scaled", true);
    // A key that belongs to another shape cannot be present by now, so those fields just take
    // their defaults: a box ends up with radius 0 and 0 segments. That is why the range check on
    // segments runs only when the key is there.
    part.radius = checkedValue(p, "radius", 0.0f);
    part.height = checkedValue(p, "height", 0.0f);
    part.segments = checkedValue(p, "segments", 0);
    part.size = checkedValue(p, "size", glm::vec3(0));
    // Set only when the key is present, even if its value is 0, because having a value is what
    // makes a part draw random numbers.
    if (p.contains("sizeRandom")) part.sizeRandom = checkedValue(p, "sizeRandom", glm::vec3(0));
    if (p.contains("spin")) part.spin = checkedValue(p, "spin", 0.0f);
    part.onGround = checkedValue(p, "onGround", false);
    // A prop is a few dozen triangles and there are thousands: 1e8 segments ran a level's
    // build out of memory.
    if (p.contains("segments") && (part.segments < 3 || part.segments > 64))
        return fail(file, path + ".segments", "needs at least 3 and at most 64", error);
    return true;
}

}  // namespace

// Adds up the shares until the sum passes the pick. With shares 0.5, 0.3 and 0.2, a pick of 0.6 is
// not below 0.5 but is below 0.8, so it gets the second kind.
const PropKind& CourseTheme::kindAt(float pick) const {
    float upTo = 0;
    for (const PropKind& k : props) {
        upTo += k.share;
        if (pick < upTo) return k;
    }
    // Reached when rounding leaves the sum a little short of 1 and the pick lands above it. Needs
    // at least one kind, which readCourseTheme ensures.
    return props.back();
}

bool readCourseTheme(const Json& doc, const std::string& file, CourseTheme& out,
                     std::string& error) {
    if (!checkJson(doc, themeSchema(), "", error)) {
        error = file + ": " + error;
        return false;
    }
    // Filled aside so that `out` keeps its old contents if anything below fails.
    CourseTheme theme;
    theme.terrainLayers = checkedValue(doc, "terrainLayers", std::vector<std::string>{});
    for (const Json& b : doc["batches"]) {
        PropBatch batch;
        batch.name = b["name"].get<std::string>();
        batch.material = checkedValue<std::string>(b, "material", "course_prop");
        batch.color = checkedValue(b, "color", glm::vec4(1));
        theme.batches.push_back(std::move(batch));
    }
    const Json& kinds = doc["props"];
    if (kinds.empty()) return fail(file, "props", "needs at least one kind of prop", error);
    float shares = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string path = "props[" + std::to_string(i) + "]";
        PropKind kind;
        kind.share = kinds[i]["share"].get<float>();
        // The sum alone would not do: 1.5 and -0.5 also add up to 1. Written as a negated test so
        // that a NaN fails too.
        if (!(kind.share >= 0 && kind.share <= 1))
            return fail(file, path + ".share", "must be from 0 to 1", error);
        shares += kind.share;
        const Json& parts = kinds[i]["parts"];
        for (std::size_t j = 0; j < parts.size(); ++j) {
            PropPart part;
            const std::string partPath = path + ".parts[" + std::to_string(j) + "]";
            if (!readPart(parts[j], partPath, theme, file, part, error)) return false;
            kind.parts.push_back(part);
        }
        theme.props.push_back(std::move(kind));
    }
    // Leaves room for rounded decimals: three shares of 0.33333 pass, three of 0.333 do not.
    if (std::abs(shares - 1.0f) > 1e-4f)
        return fail(file, "props", "the shares add up to " + std::to_string(shares) + ", not 1",
                    error);
    out = std::move(theme);
    return true;
}

// Returns null on failure. The path given to readCourseTheme only labels its messages, as the
// document has already been read by then.
std::shared_ptr<CourseTheme> loadCourseThemeAsset(const std::string& name, std::string& error) {
    Json doc;
    if (!readAssetJson("themes", name, doc, error)) return nullptr;
    auto theme = std::make_shared<CourseTheme>();
    if (!readCourseTheme(doc, Assets::root() + "/themes/" + name + ".json", *theme, error))
        return nullptr;
    return theme;
}

}  // namespace qv
