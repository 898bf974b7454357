/*
 * Turns a JSON description of a car into three meshes: painted body, palette-coloured detail and
 * one wheel. carModel finds and parses the file and caches the result; buildCarModel runs addPart
 * over the parts and then buildWheel. Geometry is appended to a shared mesh, and the vertex count
 * noted beforehand marks where the new piece begins, so it can be turned or coloured afterwards on
 * its own. Failures travel back as false or null with a message that gains the part and the path
 * on the way up.
 */
#include "level/course/car_model.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <mutex>

#include "level/course/course_mesh.h"
#include "platform/core/assets.h"

namespace qv {

// A name's position in this list is its cell in the palette, so reordering or inserting names
// recolours the parts that use them.
const std::vector<std::string>& carSwatches() {
    static const std::vector<std::string> names = {
        "glass", "trim",  "black",  "chrome", "light", "tail",   "orange", "rim",
        "tyre",  "white", "yellow", "red",    "blue",  "grille", "wood",   "plate"};
    return names;
}

// Cells are counted along a row of four, then by row. Index 5 is column 1, row 1, so both
// coordinates are 1.5 / 4 = 0.375. Aiming at the cell's centre keeps texture filtering away from
// the neighbouring colours.
glm::vec2 carSwatchUv(int index) {
    return {(float(index % 4) + 0.5f) / 4.0f, (float(index / 4) + 0.5f) / 4.0f};
}

namespace {

// Paints every vertex added since `from` with one swatch, so the whole detail mesh draws in one
// call from a small palette.
void paintSwatch(Mesh& m, std::size_t from, int swatch) {
    const glm::vec2 uv = carSwatchUv(swatch);
    for (std::size_t i = from; i < m.vertices.size(); ++i) m.vertices[i].uv = uv;
}

// A block with a rectangular bottom and top, both level and centred on x = cx: with a narrower or
// shorter top it makes a bonnet that slopes or a cabin with raked screens.
void addTaper(Mesh& m, float cx, glm::vec4 bottom, glm::vec4 top) {
    // bottom/top: (y, z back, z front, width)
    auto corner = [cx](const glm::vec4& f, int sx, int front) {
        // f.x is the height, f.y and f.z the back and front, and f.w the width, half of it to each
        // side of cx.
        return glm::vec3(cx + float(sx) * f.w * 0.5f, f.x, front ? f.z : f.y);
    };
    glm::vec3 b[4] = {corner(bottom, -1, 0), corner(bottom, 1, 0), corner(bottom, 1, 1),
                      corner(bottom, -1, 1)};
    glm::vec3 t[4] = {corner(top, -1, 0), corner(top, 1, 0), corner(top, 1, 1), corner(top, -1, 1)};
    glm::vec3 centre(0);
    for (int i = 0; i < 4; ++i) centre += b[i] + t[i];
    centre /= 8.0f;
    auto quad = [&](glm::vec3 p, glm::vec3 q, glm::vec3 r, glm::vec3 s) {
        // The direction handed over with a face runs from the block's centre to the face's centre.
        // It points outwards for all six faces, whatever order their corners come in.
        m.addQuad(p, q, r, s, (p + q + r + s) * 0.25f - centre);
    };
    quad(b[0], b[1], b[2], b[3]);
    quad(t[0], t[1], t[2], t[3]);
    for (int i = 0; i < 4; ++i) quad(b[i], b[(i + 1) % 4], t[(i + 1) % 4], t[i]);
}

// A closed cylinder centred at `c` with its axis along x, y or z.
void addCylinderAlong(Mesh& m, glm::vec3 c, float radius, float length, char axis, int segments) {
    const std::size_t from = m.vertices.size();
    // The cylinder is laid with its base half a length below the origin, so the turn goes about
    // its middle. Only then is it moved to c.
    meshgen::addCylinder(m, {0, -length * 0.5f, 0}, radius, length, segments);
    glm::quat turn(1, 0, 0, 0);
    if (axis == 'x') turn = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    if (axis == 'z') turn = glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0));
    for (std::size_t i = from; i < m.vertices.size(); ++i) {
        m.vertices[i].position = turn * m.vertices[i].position + c;
        // Normals are turned with the body but not moved, as they are directions.
        m.vertices[i].normal = turn * m.vertices[i].normal;
    }
}

// Reads exactly n numbers into out; a list of another length is refused. After a failure out may
// be partly filled, so callers leave at once.
bool readVec(const Json& j, const char* key, int n, float* out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || int(it->size()) != n) {
        error = std::string("'") + key + "' needs " + std::to_string(n) + " numbers";
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!(*it)[std::size_t(i)].is_number()) {
            error = std::string("'") + key + "' needs numbers";
            return false;
        }
        out[i] = (*it)[std::size_t(i)].get<float>();
    }
    return true;
}

bool addPart(const Json& p, Mesh& paint, Mesh& detail, std::string& error) {
    const std::string colour = p.value("color", std::string("paint"));
    // -1 stands for the car's own paint and sends the part to the paint mesh; an index from 0 up
    // sends it to the detail mesh.
    int swatch = -1;
    if (colour != "paint") {
        const auto& names = carSwatches();
        auto it = std::find(names.begin(), names.end(), colour);
        if (it == names.end()) {
            error = "unknown color '" + colour + "'";
            return false;
        }
        swatch = int(it - names.begin());
    }
    Mesh& m = swatch < 0 ? paint : detail;
    // Noted before either copy is added, so the swatch colours both sides of a mirrored part and
    // nothing laid earlier.
    const std::size_t from = m.vertices.size();
    const std::string shape = p.value("shape", std::string("box"));
    const bool mirror = p.value("mirror", false);
    // The second pass negates x and leaves the rest alone: a mirrored part at x 0.6 gets its twin
    // at -0.6. Without "mirror" the loop ends after the first pass.
    for (float side : {1.0f, -1.0f}) {
        if (side < 0 && !mirror) break;
        if (shape == "box") {
            float at[3], size[3];
            if (!readVec(p, "at", 3, at, error) || !readVec(p, "size", 3, size, error))
                return false;
            const float pitch = p.value("pitch", 0.0f);
            // The pitch is in degrees about the x axis; a positive one tips the front end, towards
            // +z, downwards.
            const glm::quat r = glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
            meshgen::addBox(m, {at[0] * side, at[1], at[2]}, {size[0], size[1], size[2]}, r);
        } else if (shape == "taper") {
            float bottom[4], top[4];
            if (!readVec(p, "bottom", 4, bottom, error) || !readVec(p, "top", 4, top, error))
                return false;
            addTaper(m, p.value("x", 0.0f) * side, {bottom[0], bottom[1], bottom[2], bottom[3]},
                     {top[0], top[1], top[2], top[3]});
        } else if (shape == "cylinder") {
            float at[3];
            if (!readVec(p, "at", 3, at, error)) return false;
            const std::string axis = p.value("axis", std::string("z"));
            if (axis != "x" && axis != "y" && axis != "z") {
                error = "axis must be x, y or z";
                return false;
            }
            // Segments are held to 3..24, since fewer than three cannot enclose a solid.
            addCylinderAlong(m, {at[0] * side, at[1], at[2]}, p.value("radius", 0.1f),
                             p.value("length", 0.1f), axis[0],
                             std::clamp(p.value("segments", 8), 3, 24));
        } else {
            error = "unknown shape '" + shape + "' (box, taper, cylinder)";
            return false;
        }
    }
    if (swatch >= 0) paintSwatch(m, from, swatch);
    return true;
}

// An unknown name yields the list's size, 16, which lies outside the palette. Callers must pass a
// listed name, which is why buildCarModel checks rimColor before it calls buildWheel.
int swatchIndex(const char* name) {
    const auto& names = carSwatches();
    return int(std::find(names.begin(), names.end(), name) - names.begin());
}

// A flat disc across the axle (x) at `x`, facing `side`.
void addDisc(Mesh& m, float x, float radius, int segments, float side) {
    const glm::vec3 c(x, 0, 0), n(side, 0, 0);
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * float(i) / float(segments);
        const float a1 = glm::two_pi<float>() * float(i + 1) / float(segments);
        // One triangle of a fan around the centre. The zero texture coordinates are placeholders
        // that paintSwatch overwrites.
        m.addTriangle(c, c + glm::vec3(0, std::cos(a0), std::sin(a0)) * radius,
                      c + glm::vec3(0, std::cos(a1), std::sin(a1)) * radius, {0, 0}, {0, 0}, {0, 0},
                      n);
    }
}

// A tread, and on each face a dark recess with flat spokes and a hub, a few millimetres proud so
// the turning shows from either side. Faces only where they can be seen: about 100 triangles.
void buildWheel(Mesh& m, float radius, float width, float rimRatio, int spokes,
                const char* rimSwatch) {
    std::size_t from = m.vertices.size();
    const int segments = 12;
    const float half = width * 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * float(i) / float(segments);
        const float a1 = glm::two_pi<float>() * float(i + 1) / float(segments);
        const glm::vec3 d0(0, std::cos(a0) * radius, std::sin(a0) * radius);
        const glm::vec3 d1(0, std::cos(a1) * radius, std::sin(a1) * radius);
        // The sum d0 + d1 points from the axle out through the middle of this facet.
        m.addQuad(d0 + glm::vec3(-half, 0, 0), d1 + glm::vec3(-half, 0, 0),
                  d1 + glm::vec3(half, 0, 0), d0 + glm::vec3(half, 0, 0), d0 + d1);
    }
    for (float side : {-1.0f, 1.0f}) addDisc(m, side * half, radius, segments, side);
    paintSwatch(m, from, swatchIndex("tyre"));
    const float rim = radius * rimRatio;
    for (float side : {-1.0f, 1.0f}) {
        from = m.vertices.size();
        // Recess, spokes and hub stand 5, 10 and 15 mm out from the tyre's face, so no two layers
        // share a depth and flicker.
        addDisc(m, side * (half + 0.005f), rim, 10, side);
        paintSwatch(m, from, swatchIndex("black"));
        from = m.vertices.size();
        const float x = side * (half + 0.01f);
        const float spokeHalf = rim * 0.18f;
        for (int k = 0; k < spokes; ++k) {
            const float a = glm::two_pi<float>() * float(k) / float(spokes);
            // out runs along the spoke and across lies at right angles to it in the plane of the
            // wheel. Together they span a flat strip from the hub to just short of the rim.
            const glm::vec3 out(0, std::cos(a), std::sin(a)), across(0, -std::sin(a), std::cos(a));
            const glm::vec3 base(x, 0, 0);
            m.addQuad(base - across * spokeHalf, base + across * spokeHalf,
                      base + across * spokeHalf + out * rim * 0.97f,
                      base - across * spokeHalf + out * rim * 0.97f, glm::vec3(side, 0, 0));
        }
        addDisc(m, side * (half + 0.015f), rim * 0.3f, 6, side);
        paintSwatch(m, from, swatchIndex(rimSwatch));
    }
}

}  // namespace

// The three meshes are replaced at the start and filled as parts are read, so after a failure out
// may hold half a car and must be dropped. error has to come in empty, because an empty one is how
// a part that is no object is told from one addPart refused.
bool buildCarModel(const Json& d, float wheelRadius, CarModel& out, std::string& error) {
    out.paint = std::make_shared<Mesh>();
    out.detail = std::make_shared<Mesh>();
    out.wheel = std::make_shared<Mesh>();
    if (!d.is_object() || !d.contains("parts") || !d["parts"].is_array()) {
        error = "needs a list 'parts'";
        return false;
    }
    // A field of the wrong type ("mirror": "yes") throws from the JSON reader; it is reported
    // like any other bad field, naming the part.
    std::string where;
    try {
        int index = 0;
        for (const Json& p : d["parts"]) {
            where = "part " + std::to_string(index);
            if (!p.is_object() || !addPart(p, *out.paint, *out.detail, error)) {
                error = where + ": " + (error.empty() ? "not an object" : error);
                return false;
            }
            ++index;
        }
        where = "wheel";
        const Json wheel = d.value("wheel", Json::object());
        const std::string rimSwatch = wheel.value("rimColor", std::string("rim"));
        if (std::find(carSwatches().begin(), carSwatches().end(), rimSwatch) ==
            carSwatches().end()) {
            error = "wheel: unknown rimColor '" + rimSwatch + "'";
            return false;
        }
        // Rim ratio and spoke count are clamped, so an extreme value still gives a wheel with a
        // visible tyre around its rim.
        buildWheel(*out.wheel, wheelRadius, wheel.value("width", 0.3f),
                   std::clamp(wheel.value("rim", 0.62f), 0.2f, 0.95f),
                   std::clamp(wheel.value("spokes", 5), 2, 12), rimSwatch.c_str());
    } catch (const Json::exception& e) {
        error = where + ": a field of the wrong type (" + e.what() + ")";
        return false;
    }
    // The meshes are marked as changed once all their vertices are in.
    out.paint->changed();
    out.detail->changed();
    out.wheel->changed();
    return true;
}

std::shared_ptr<const CarModel> carModel(const std::string& style, float wheelRadius,
                                         std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const CarModel>> cache;
    std::lock_guard lock(mutex);
    const std::string key = style + "|" + std::to_string(wheelRadius);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const std::string path = Assets::root() + "/cars/" + style + ".json";
    std::ifstream in(path);
    if (!in) {
        error = "cannot open '" + path + "'";
        return nullptr;
    }
    Json d;
    try {
        // The last two arguments make a syntax error throw and let the file contain comments.
        d = Json::parse(in, nullptr, true, true);
    } catch (const std::exception& e) {
        error = "'" + path + "' is not valid JSON: " + e.what();
        return nullptr;
    }
    auto model = std::make_shared<CarModel>();
    if (!buildCarModel(d, wheelRadius, *model, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    // Only a finished model is stored. After a failure the next call reads the file again, so a
    // corrected file is picked up.
    cache[key] = model;
    return model;
}

}  // namespace qv
