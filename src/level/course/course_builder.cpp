#include "level/course/course_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <random>

#include "game_data/level_catalogue.h"
#include "game_data/level_loader.h"
#include "level/course/car_body.h"
#include "level/course/course_mesh.h"
#include "level/zones/respawn_zone.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/user_settings.h"
#include "platform/vehicle/ai_driver.h"

namespace qv {

namespace {

using Json = nlohmann::json;

// Value noise on a lattice, hashed from the seed: repeatable terrain for a given course.
struct Noise {
    unsigned seed;
    float lattice(int x, int z) const {
        unsigned h = seed ^ (unsigned(x) * 73856093u) ^ (unsigned(z) * 19349663u);
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        return float(h & 0xffff) / 65535.0f * 2.0f - 1.0f;
    }
    float value(float x, float z) const {
        const int x0 = int(std::floor(x)), z0 = int(std::floor(z));
        float fx = x - x0, fz = z - z0;
        fx = fx * fx * (3 - 2 * fx);
        fz = fz * fz * (3 - 2 * fz);
        const float a = lattice(x0, z0), b = lattice(x0 + 1, z0), c = lattice(x0, z0 + 1),
                    d = lattice(x0 + 1, z0 + 1);
        return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fz);
    }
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

float smoothstep01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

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
        for (auto& c : o->components())
            if (!type || (type->isInstance && type->isInstance(c.get()))) return true;
        return false;
    }

private:
    Engine& engine_;
};

struct ThemeProps {
    const char* name;
    std::vector<std::string> layers;
};

const std::vector<ThemeProps>& themes() {
    static const std::vector<ThemeProps> t = {
        {"grass", {"terrain_grass", "terrain_meadow", "terrain_rock"}},
        {"city", {"terrain_city", "terrain_pavement", "terrain_grass"}},
        {"mountain", {"terrain_rock", "terrain_scree", "terrain_grass"}},
        {"desert", {"terrain_sand", "terrain_dune", "terrain_rock"}},
        {"snow", {"terrain_snow", "terrain_ice", "terrain_rock"}},
    };
    return t;
}

}  // namespace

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
        d = Json::parse(in, nullptr, true, true);
    } catch (const std::exception& e) {
        log::errorf("course '{}': '{}' is not valid JSON: {}", course, path, e.what());
        return;
    }
    build(d, path);
}

bool CourseBuilder::readPath(const Json& d, const std::string& src) {
    try {
        std::vector<glm::vec3> pts;
        for (auto& p : d.at("points"))
            pts.emplace_back(p.at(0).get<float>(), p.at(2).get<float>(), p.at(1).get<float>());
        if (pts.size() < 2) {
            log::errorf("course '{}': needs at least two points", src);
            return false;
        }
        std::vector<CourseKicker> kickers;
        const Json kickerList = d.value("kickers", Json::array());
        for (auto& k : kickerList)
            kickers.push_back({k.at("s").get<float>(), k.value("length", 14.0f),
                               k.value("height", 3.0f), k.value("gap", 0.0f)});
        std::vector<CourseRaise> raises;
        const Json raiseList = d.value("raises", Json::array());
        for (auto& r : raiseList)
            raises.push_back({r.at("from").get<float>(), r.at("to").get<float>(),
                              r.value("height", 6.0f), r.value("slope", 40.0f)});
        width_ = d.value("width", 12.0f);
        path_.build(pts, d.value("spacing", 2.0f), width_, kickers, raises);
    } catch (const std::exception& e) {
        log::errorf("course '{}': bad road description: {}", src, e.what());
        return false;
    }
    return path_.samples().size() >= 2;
}

bool CourseBuilder::build(const Json& d, const std::string& src) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!readPath(d, src)) return false;
    Engine& e = engine();
    root_ = e.createObject("Course");
    // Props follow the level's theme: a level replayed on this course under another texture
    // set gets that set's trees, rocks or buildings.
    builtTheme_ = theme.empty() ? d.value("theme", std::string("grass")) : theme;
    if (theme.empty())
        if (const LevelEntry* e = levelEntry(LevelLoader::scene)) builtTheme_ = e->props;
    const float fin = d.value("finish", -25.0f);
    finishS_ = fin < 0 ? path_.length() + fin : fin;

    buildTerrain(d);
    buildRoad(d);
    buildProps(d);
    buildFinish();
    buildDitchResets();
    buildWaypoints(d);
    placeCars();
    if (GameObject* cam = overhead.get()) {
        // High above the first jump, looking down the road at it.
        const float s = path_.kickers().empty() ? path_.length() * 0.3f : path_.kickers().front().s;
        const PathSample at = path_.at(s);
        cam->transform().setPosition(at.centre - at.forward * 60.0f + glm::vec3(0, 90, 0));
        cam->transform().lookAt(at.centre + at.forward * 20.0f);
    }
    const bool placed = placeObjects(d, src);
    built_ = true;
    buildSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return placed;
}

float CourseBuilder::groundHeight(float x, float z) const {
    const Terrain* t = terrain_.get();
    if (!t) return 0.0f;
    return terrainOrigin_.y + t->sampleHeight(x - terrainOrigin_.x, z - terrainOrigin_.z);
}

GameObject* CourseBuilder::meshObject(const std::string& name, GameObject* parent,
                                      const std::string& material, const glm::vec4& color,
                                      std::shared_ptr<Mesh> mesh) {
    GameObject* o = engine().createObject(name, parent);
    auto* f = o->addComponent<MeshFilter>();
    f->shape = "";
    f->setMesh(std::move(mesh));
    auto* r = o->addComponent<MeshRenderer>();
    std::string err;
    r->sharedMaterial = Assets::load<Material>(material, err);
    if (!r->sharedMaterial) log::errorf("course: material '{}': {}", material, err);
    r->color = color;
    return o;
}

void CourseBuilder::buildTerrain(const Json& d) {
    const Json t = d.value("terrain", Json::object());
    const float size = t.value("size", 700.0f);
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
    const float span = std::max(size, std::max(hi.x - lo.x, hi.z - lo.z) + 240.0f);
    terrainOrigin_ = glm::vec3(mid.x - span * 0.5f, 0, mid.z - span * 0.5f);

    // The scene's own terrain object when it has one (the level controller refers to it).
    GameObject* go = this->terrain.get();
    if (!go) go = engine().createObject("Terrain", root_);
    const bool wasActive = go->activeSelf();
    go->setActive(false);  // fill the data before the collider and renderer see it
    go->transform().setPosition(terrainOrigin_);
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
    const float corridor = width_ * 0.5f + 1.5f * cell;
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
            float h = amplitude * (noise.fbm(x / scale, z / scale) * 0.5f + 0.5f);
            // Coarse search then a local refine for the nearest road sample.
            std::size_t best = 0;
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
            const float dist = std::sqrt(bestD);
            const PathSample& s = samples[best];
            const float base = s.centre.y - path_.featureHeight(s.s) - 0.25f;
            const float target = nearGap(s.s) ? base - gapDepth : base;
            const float w = smoothstep01((dist - corridor) / 30.0f);
            h = glm::mix(target, std::max(h + base * 0.5f, target), w);
            // The road's own base is the floor near it: hills never cover the road.
            if (dist < corridor) h = target;
            terrain->heights[std::size_t(zi) * res + xi] = h;
        }
    for (const auto& th : themes())
        if (builtTheme_ == th.name) terrain->textureLayers = th.layers;
    terrain->heightmapPixelError = 5.0f;
    if (!go->getComponent<TerrainCollider>()) go->addComponent<TerrainCollider>();
    if (auto* tc = go->getComponent<TerrainCollider>()) tc->markShapeChanged();
    terrain_.reset(terrain);
    go->setActive(wasActive || !this->terrain);
}

void CourseBuilder::buildRoad(const Json& d) {
    const auto& s = path_.samples();
    // The visible road comes in stretches of 60 m so stretches out of view are not drawn; the
    // collider is one mesh for the whole road.
    struct Stretch {
        std::shared_ptr<Mesh> road = std::make_shared<Mesh>(), sides = std::make_shared<Mesh>(),
                              rails = std::make_shared<Mesh>();
    };
    std::vector<Stretch> stretches(1);
    std::shared_ptr<Mesh> road, sides, rails;
    auto useStretch = [&](std::size_t i) {
        const std::size_t k = i / 30;
        if (k >= stretches.size()) stretches.resize(k + 1);
        road = stretches[k].road;
        sides = stretches[k].sides;
        rails = stretches[k].rails;
    };
    useStretch(0);
    std::vector<glm::vec3> colVerts;
    std::vector<std::uint32_t> colIdx;
    auto colQuad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 dd) {
        const auto base = std::uint32_t(colVerts.size());
        colVerts.insert(colVerts.end(), {a, b, c, dd});
        colIdx.insert(colIdx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    const bool withRails = d.value("rails", true);
    const float half = width_ * 0.5f;
    const float railH = 0.9f;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        useStretch(i);
        const PathSample& a = s[i];
        const PathSample& b = s[i + 1];
        if (a.gap || b.gap) {
            // The lip and the landing edge get a face so the gap reads as a gap.
            const PathSample& edge = a.gap ? b : a;
            if (!(a.gap && b.gap)) {
                const glm::vec3 l = edge.centre - edge.right * half,
                                r = edge.centre + edge.right * half;
                const float down =
                    edge.centre.y - groundHeight(edge.centre.x, edge.centre.z) + 0.5f;
                const glm::vec3 out = a.gap ? -edge.forward : edge.forward;
                sides->addQuad(l, r, r - glm::vec3(0, down, 0), l - glm::vec3(0, down, 0), out);
            }
            continue;
        }
        const glm::vec3 al = a.centre - a.right * half, ar = a.centre + a.right * half;
        const glm::vec3 bl = b.centre - b.right * half, br = b.centre + b.right * half;
        const float v0 = a.s / width_, v1 = b.s / width_;
        road->addTriangle(al, ar, br, {0, v0}, {1, v0}, {1, v1}, {0, 1, 0});
        road->addTriangle(al, br, bl, {0, v0}, {1, v1}, {0, v1}, {0, 1, 0});
        colQuad(al, ar, br, bl);
        // Side skirts down to the ground, so raised sections stand on something.
        for (int side = -1; side <= 1; side += 2) {
            const glm::vec3 ta = side < 0 ? al : ar, tb = side < 0 ? bl : br;
            const float ga = std::min(ta.y - 0.6f, groundHeight(ta.x, ta.z) - 0.3f);
            const float gb = std::min(tb.y - 0.6f, groundHeight(tb.x, tb.z) - 0.3f);
            sides->addQuad(ta, tb, glm::vec3(tb.x, gb, tb.z), glm::vec3(ta.x, ga, ta.z),
                           a.right * float(side), {glm::length(tb - ta) / 4, (ta.y - ga) / 4});
            if (withRails) {
                const glm::vec3 off = a.right * (float(side) * 0.15f);
                const glm::vec3 up(0, railH, 0);
                const glm::vec3 ra = ta + off, rb = tb + off;
                rails->addQuad(ra + glm::vec3(0, 0.4f, 0), rb + glm::vec3(0, 0.4f, 0), rb + up,
                               ra + up, -a.right * float(side));
                rails->addQuad(ra + glm::vec3(0, 0.4f, 0), rb + glm::vec3(0, 0.4f, 0), rb + up,
                               ra + up, a.right * float(side));
                if (i % 4 == 0)
                    meshgen::addBox(*rails, ra + glm::vec3(0, railH * 0.5f, 0),
                                    {0.15f, railH, 0.15f}, headingRotation(a.forward));
                colQuad(ta + off, tb + off, rb + up, ra + up);
            }
        }
    }
    GameObject* roadObj = engine().createObject("Road", root_);
    for (auto& st : stretches) {
        if (!st.road->vertices.empty())
            meshObject("Asphalt", roadObj, "course_road", glm::vec4(1), st.road);
        if (!st.sides->vertices.empty())
            meshObject("Sides", roadObj, "course_concrete", glm::vec4(1), st.sides);
        if (withRails && !st.rails->vertices.empty())
            meshObject("Rails", roadObj, "course_rail", glm::vec4(1), st.rails);
    }
    roadObj->setTag("road");
    roadObj->setActive(false);
    auto* col = roadObj->addComponent<MeshCollider>();
    col->setMesh(std::move(colVerts), std::move(colIdx));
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
    std::mt19937 rng(d.value("seed", 1u) * 7919u + 17u);
    const Terrain* t = terrain_.get();
    if (!t) return;
    const float span = t->size.x;
    std::uniform_real_distribution<float> u01(0.0f, 1.0f);
    // Props are batched per cell of the ground, so the renderer can leave out the cells that
    // are behind the camera: one draw per kind of prop per cell.
    struct Cell {
        std::shared_ptr<Mesh> trunk = std::make_shared<Mesh>(), leaves = std::make_shared<Mesh>(),
                              rock = std::make_shared<Mesh>(), white = std::make_shared<Mesh>(),
                              block = std::make_shared<Mesh>();
    };
    std::map<std::pair<int, int>, Cell> cells;
    const float cellSize = 150.0f;
    const std::string& th = builtTheme_;
    const float clear = width_ * 0.5f + 9.0f;
    int placed = 0;
    for (int tries = 0; tries < count * 4 && placed < count; ++tries) {
        const float x = terrainOrigin_.x + 20 + (span - 40) * u01(rng);
        const float z = terrainOrigin_.z + 20 + (span - 40) * u01(rng);
        float dist = 0;
        path_.nearest({x, 0, z}, &dist);
        if (dist < clear) continue;
        // Thin out far away: the player sees the roadside, not the horizon.
        if (dist > 160 && u01(rng) < 0.6f) continue;
        const float y = groundHeight(x, z);
        const glm::vec3 base(x, y - 0.2f, z);
        Cell& cell = cells[{int(std::floor(x / cellSize)), int(std::floor(z / cellSize))}];
        Mesh& trunk = *cell.trunk;
        Mesh& leaves = *cell.leaves;
        Mesh& rock = *cell.rock;
        Mesh& white = *cell.white;
        Mesh& block = *cell.block;
        const float k = 0.7f + 0.6f * u01(rng);
        const float pick = u01(rng);
        if (th == "city") {
            if (pick < 0.75f) {
                const glm::vec3 sz(8 + 10 * u01(rng), 8 + 30 * u01(rng), 8 + 10 * u01(rng));
                meshgen::addBox(block, base + glm::vec3(0, sz.y * 0.5f, 0), sz,
                                glm::angleAxis(u01(rng) * 1.5f, glm::vec3(0, 1, 0)));
            } else {
                meshgen::addCylinder(trunk, base, 0.25f * k, 2.0f * k, 5);
                meshgen::addCone(leaves, base + glm::vec3(0, 1.6f * k, 0), 1.8f * k, 3.5f * k, 6);
            }
        } else if (th == "desert") {
            if (pick < 0.55f) {
                meshgen::addCylinder(leaves, base, 0.35f * k, 4.0f * k, 6);
                meshgen::addBox(leaves, base + glm::vec3(0.7f * k, 2.2f * k, 0),
                                {1.0f * k, 0.4f * k, 0.4f * k});
                meshgen::addCylinder(leaves, base + glm::vec3(1.1f * k, 2.2f * k, 0), 0.25f * k,
                                     1.4f * k, 5);
            } else {
                meshgen::addRock(rock, base + glm::vec3(0, 0.8f * k, 0), 2.2f * k, unsigned(tries));
            }
        } else if (th == "snow" || th == "mountain") {
            if (pick < 0.65f) {
                meshgen::addCylinder(trunk, base, 0.3f * k, 1.5f * k, 5);
                meshgen::addCone(leaves, base + glm::vec3(0, 1.2f * k, 0), 2.2f * k, 6.0f * k, 7);
                if (th == "snow")
                    meshgen::addCone(white, base + glm::vec3(0, 5.0f * k, 0), 0.9f * k, 2.4f * k,
                                     7);
            } else {
                meshgen::addRock(rock, base + glm::vec3(0, 1.0f * k, 0), 3.0f * k, unsigned(tries));
            }
        } else {
            if (pick < 0.7f) {
                meshgen::addCylinder(trunk, base, 0.3f * k, 2.2f * k, 5);
                meshgen::addBox(leaves, base + glm::vec3(0, 3.6f * k, 0), glm::vec3(3.2f * k),
                                glm::angleAxis(u01(rng) * 1.5f, glm::vec3(0, 1, 0)));
            } else {
                meshgen::addRock(rock, base + glm::vec3(0, 0.6f * k, 0), 1.8f * k, unsigned(tries));
            }
        }
        ++placed;
    }
    propCount_ = placed;
    GameObject* props = engine().createObject("Props", root_);
    struct Look {
        const char* grass;
        const char* city;
        const char* mountain;
        const char* desert;
        const char* snow;
    };
    auto colour = [&](const Look& l) {
        const char* hex = th == "city"       ? l.city
                          : th == "mountain" ? l.mountain
                          : th == "desert"   ? l.desert
                          : th == "snow"     ? l.snow
                                             : l.grass;
        unsigned r = 0, g = 0, b = 0;
        std::sscanf(hex, "#%02x%02x%02x", &r, &g, &b);
        return glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1);
    };
    const glm::vec4 trunkColour = colour({"#6b4a2b", "#5a4632", "#5b4330", "#6b4a2b", "#4a3a2a"});
    const glm::vec4 leafColour = colour({"#3f8f3a", "#4c8a45", "#2f5f3a", "#4f8a3a", "#2d4f3a"});
    const glm::vec4 rockColour = colour({"#8a8a80", "#7a7a7a", "#7d7468", "#c09060", "#b8c0c8"});
    for (auto& [key, c] : cells) {
        if (!c.trunk->vertices.empty())
            meshObject("Trunks", props, "course_prop", trunkColour, c.trunk);
        if (!c.leaves->vertices.empty())
            meshObject("Foliage", props, "course_prop", leafColour, c.leaves);
        if (!c.rock->vertices.empty())
            meshObject("Rocks", props, "course_prop", rockColour, c.rock);
        if (!c.white->vertices.empty())
            meshObject("SnowCaps", props, "course_prop", glm::vec4(0.96f, 0.97f, 1.0f, 1), c.white);
        if (!c.block->vertices.empty())
            meshObject("Buildings", props, "course_building", glm::vec4(1), c.block);
    }
}

void CourseBuilder::buildFinish() {
    const PathSample f = path_.at(finishS_);
    const float half = width_ * 0.5f;
    auto posts = std::make_shared<Mesh>();
    auto banner = std::make_shared<Mesh>();
    const glm::quat rot = headingRotation(f.forward);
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

void CourseBuilder::buildDitchResets() {
    const float ditch = 7.0f;
    for (const auto& k : path_.kickers()) {
        if (k.gap <= 0) continue;
        const float mid = k.s + k.length + k.gap * 0.5f;
        const PathSample m = path_.at(mid);
        GameObject* z = engine().createObject("DitchReset", root_);
        z->setActive(false);
        const float floorY = m.centre.y - path_.featureHeight(mid) - 0.25f - ditch;
        z->transform().setPosition({m.centre.x, floorY + 1.5f, m.centre.z});
        z->transform().setRotation(headingRotation(m.forward));
        auto* box = z->addComponent<BoxCollider>();
        box->size = glm::vec3(width_ + 30.0f, 3.0f, k.gap + 30.0f);
        box->isTrigger = true;
        auto* r = z->addComponent<RespawnZone>();
        const PathSample back = path_.at(std::max(0.0f, k.s - 40.0f));
        r->respawnPosition = back.centre + glm::vec3(0, 0.9f, 0);
        r->respawnEuler = glm::vec3(0, glm::degrees(std::atan2(back.forward.x, back.forward.z)), 0);
        z->setActive(true);
    }
}

void CourseBuilder::placeCars() {
    // The player's car at the front of the grid, the four opponents two rows behind it.
    const float start = 14.0f;
    const float lane = width_ * 0.22f;
    auto put = [&](GameObject* o, float s, float lateral) {
        if (!o) return;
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
    for (auto& car : playerCars) put(car.get(), start + 8, 0);
    const float slots[4][2] = {
        {start, -lane}, {start, lane}, {start - 8, -lane}, {start - 8, lane}};
    for (std::size_t i = 0; i < opponents.size() && i < 4; ++i)
        put(opponents[i].get(), slots[i][0], slots[i][1]);
}

void CourseBuilder::buildWaypoints(const Json& d) {
    const float every = d.value("waypointSpacing", 10.0f);
    // A line of waypoints `offset` metres right of the centre line, from the grid to past the
    // finish, so the drivers keep their line through the volume.
    auto line = [&](const char* name, float offset) {
        GameObject* parent = engine().createObject(name, root_);
        std::vector<Ref<GameObject>> refs;
        int n = 0;
        for (float s = 14.0f + every; s < path_.length() - 2.0f; s += every) {
            const PathSample p = path_.at(s);
            GameObject* w = engine().createObject(fmt::format("{}{:03}", name, n++), parent);
            w->transform().setPosition(p.centre + p.right * offset + glm::vec3(0, 0.5f, 0));
            w->transform().setRotation(headingRotation(p.forward));
            refs.emplace_back(w);
        }
        return refs;
    };
    const std::vector<Ref<GameObject>> refs = line("Waypoints", 0.0f);
    for (const auto& w : refs) waypoints_.push_back(w.get());
    // The opponents keep to two lanes either side of the centre line, so a quicker car always
    // has a way past them.
    const std::vector<Ref<GameObject>> lanes[2] = {line("LaneLeft", -width_ * 0.22f),
                                                   line("LaneRight", width_ * 0.22f)};
    const Json pace = d.value("opponents", Json::object());
    // Later levels replaying a course bring quicker opponents: 6% faster at level 20.
    const int level = LevelLoader::scene;
    const float quicken =
        level >= 1 && level <= 20 ? 1.0f + 0.06f * float(level - 1) / 19.0f : 1.0f;
    for (std::size_t i = 0; i < opponents.size(); ++i)
        if (GameObject* g = opponents[i].get())
            if (auto* ai = g->getComponent<AIDriver>()) {
                ai->setWaypoints(lanes[i % 2]);
                ai->loop = false;
                ai->cruiseSpeed = pace.value("cruise", ai->cruiseSpeed) * quicken;
                ai->cornerSpeed = pace.value("corner", ai->cornerSpeed) * quicken;
                ai->jumpSpeed = pace.value("jump", ai->jumpSpeed);
            }
    for (auto& o : playerCars)
        if (GameObject* g = o.get())
            if (auto* ai = g->getComponent<AIDriver>()) {
                ai->setWaypoints(refs);
                ai->loop = false;
            }
}

bool CourseBuilder::placeObjects(const Json& d, const std::string& src) {
    if (!d.contains("place")) return true;
    ByNameContext ctx(engine());
    bool ok = true;
    for (const Json& p : d["place"]) {
        const std::string name = p.value("name", std::string("Placed"));
        try {
            const PathSample at = path_.at(p.at("s").get<float>());
            const glm::vec3 euler =
                p.contains("rotation")
                    ? glm::vec3(p["rotation"][0], p["rotation"][1], p["rotation"][2])
                    : glm::vec3(0);
            const glm::vec3 position = at.centre + at.right * p.value("lateral", 0.0f) +
                                       glm::vec3(0, p.value("up", 0.0f), 0);
            const glm::quat rotation = headingRotation(at.forward) * quatFromEuler(euler);
            // "object" moves one of the scene's own objects (cameras the HUD refers to) to its
            // place on this course instead of making a new one.
            if (p.contains("object")) {
                GameObject* existing = engine().find(p["object"].get<std::string>(), true);
                if (!existing) {
                    log::errorf("course '{}': no scene object '{}' to place", src,
                                p["object"].get<std::string>());
                    ok = false;
                    continue;
                }
                existing->transform().setPosition(position);
                existing->transform().setRotation(rotation);
                continue;
            }
            GameObject* parent = root_;
            if (p.contains("parent"))
                if (GameObject* named = engine().find(p["parent"].get<std::string>(), true))
                    parent = named;
            GameObject* o = engine().createObject(name, parent);
            o->setActive(false);
            if (p.contains("tag")) o->setTag(p["tag"].get<std::string>());
            o->transform().setPosition(position);
            o->transform().setRotation(rotation);
            if (p.contains("size")) {
                auto* box = o->addComponent<BoxCollider>();
                box->size = glm::vec3(p["size"][0], p["size"][1], p["size"][2]);
                if (p.contains("center"))
                    box->center = glm::vec3(p["center"][0], p["center"][1], p["center"][2]);
                box->isTrigger = p.value("trigger", true);
            }
            if (p.contains("visual")) {
                const Json& v = p["visual"];
                auto* f = o->addComponent<MeshFilter>();
                f->shape = v.value("shape", std::string("box"));
                if (v.contains("size"))
                    f->size = glm::vec3(v["size"][0], v["size"][1], v["size"][2]);
                auto* r = o->addComponent<MeshRenderer>();
                std::string err;
                r->sharedMaterial =
                    Assets::load<Material>(v.value("material", std::string("course_prop")), err);
                if (v.contains("color")) FieldCodec<glm::vec4>::decode(v["color"], r->color, ctx);
            }
            const Json components = p.value("components", Json::array());
            for (const Json& c : components) {
                const std::string type = c.at("type");
                const TypeInfo* t = Registry::get().find(type);
                if (!t || !t->create) {
                    log::errorf("course '{}': object '{}': unknown component type '{}'", src, name,
                                type);
                    ok = false;
                    continue;
                }
                Component* comp = t->create(*o);
                const Json fields = c.value("fields", Json::object());
                for (auto& [fname, value] : fields.items()) {
                    const FieldInfo* fi = t->field(fname);
                    ctx.error.clear();
                    if (!fi || !fi->set(*comp, value, ctx)) {
                        log::errorf("course '{}': object '{}': field '{}' of {}: {}", src, name,
                                    fname, type, fi ? ctx.error : std::string("unknown field"));
                        ok = false;
                    }
                }
            }
            o->setActive(p.value("active", true));
        } catch (const std::exception& e) {
            log::errorf("course '{}': object '{}': {}", src, name, e.what());
            ok = false;
        }
    }
    return ok;
}

}  // namespace qv
