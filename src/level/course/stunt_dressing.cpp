/*
 * Dresses a course road with painted marks, water, gates, checkpoint flags and loose obstacles,
 * all placed by distance along the CoursePath. Marks, water, gates and flags are not objects at
 * first: their quads and boxes gather in one mesh per Colour, and finish() turns each mesh in use
 * into an object, so it has to come after them. Obstacles skip that route and become physics
 * objects at once. Ramps, gates and obstacle groups also append their stretch of road to
 * `features`.
 */
#include "level/course/stunt_dressing.h"

#include <fmt/format.h>

#include <cmath>
#include <random>

#include "level/course/course_builder.h"
#include "level/course/course_mesh.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace qv {

namespace {

using Json = nlohmann::json;

struct ColourLook {
    const char* name;
    const char* material;
    glm::vec4 colour;
};

// Indexed by StuntDressing::Colour in finish(), so the rows must stay in the order of that enum.
constexpr ColourLook kLooks[] = {
    {"RampMarks", "course_mark", stuntcolour::kRamp},
    {"LandingMarks", "course_mark", stuntcolour::kLanding},
    {"BoostMarks", "course_mark", stuntcolour::kBoost},
    {"SlowMarks", "course_mark", stuntcolour::kSlow},
    {"WhiteMarks", "course_mark", glm::vec4(0.95f, 0.95f, 0.95f, 1)},
    {"Water", "course_water", glm::vec4(0.35f, 0.6f, 0.85f, 1)},
    {"GatePosts", "course_concrete", glm::vec4(0.85f, 0.85f, 0.88f, 1)},
};

// What each kind of loose obstacle is: its look, its size and how heavy it is.
struct ObstacleKind {
    const char* name;
    glm::vec3 size;
    float mass;
    glm::vec4 colour;
};

// The first row is also what placeObstacles starts from before it looks up the name.
constexpr ObstacleKind kObstacles[] = {
    {"crate", {1.2f, 1.2f, 1.2f}, 25.0f, {0.72f, 0.5f, 0.28f, 1}},
    {"barrel", {0.8f, 1.1f, 0.8f}, 30.0f, {0.85f, 0.15f, 0.1f, 1}},
    {"cone", {0.6f, 0.9f, 0.6f}, 4.0f, {1.0f, 0.45f, 0.05f, 1}},
};

// Turns +z to the horizontal direction of `forward` and ignores any slope. A forward of (1, 0, 0)
// gives atan2(1, 0), a quarter turn about y, which carries +z onto +x.
glm::quat heading(const glm::vec3& forward) {
    return glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0, 1, 0));
}

}  // namespace

// Keeps references to the course and its path, so both must outlive this object.
StuntDressing::StuntDressing(CourseBuilder& course, GameObject* root, float width)
    : course_(course), path_(course.path()), root_(root), width_(width) {}

// Created on first use, so a colour that is never drawn stays null and finish() skips it.
Mesh& StuntDressing::mesh(Colour c) {
    if (!meshes_[c]) meshes_[c] = std::make_shared<Mesh>();
    return *meshes_[c];
}

// The corners go along `across`, not `right`, so the quad tilts with a banked road. `lift` keeps
// it off the surface, where the two would flicker. It is one flat piece between s0 and s1, so it
// suits short stretches.
void StuntDressing::roadQuad(Colour c, float s0, float s1, float x0, float x1, float lift) {
    const PathSample a = path_.at(s0), b = path_.at(s1);
    const glm::vec3 up(0, lift, 0);
    mesh(c).addQuad(a.centre + a.across * x0 + up, a.centre + a.across * x1 + up,
                    b.centre + b.across * x1 + up, b.centre + b.across * x0 + up,
                    glm::cross(a.forward, a.across));
}

// Arrow heads pointing along the road, each two arms meeting on the centre line.
void StuntDressing::chevrons(Colour c, float from, float to, float every) {
    // The arms start `depth` metres behind the tip and reach 0.34 of the width to each side: on a
    // 12 m road, 4.08 m out and 2.2 m back. `arm` is the thickness of the stroke along the road.
    const float half = width_ * 0.34f, depth = 2.2f, arm = 0.9f;
    for (float s = from; s <= to; s += every) {
        const int steps = 4;
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < steps; ++k) {
                // Each arm in short pieces so it follows a curved ramp.
                const float t0 = float(k) / steps, t1 = float(k + 1) / steps;
                // t runs from 0 at the outer end of an arm to 1 at the tip, so the offset shrinks
                // to 0 as the distance reaches s.
                const float x0 = float(side) * half * (1 - t0), x1 = float(side) * half * (1 - t1);
                const float sa = s - depth * (1 - t0), sb = s - depth * (1 - t1);
                const PathSample a = path_.at(sa), b = path_.at(sb);
                const glm::vec3 up(0, 0.04f, 0);
                const glm::vec3 pa = a.centre + a.across * x0 + up,
                                pb = b.centre + b.across * x1 + up;
                const glm::vec3 back = -a.forward * arm;
                mesh(c).addQuad(pa, pb, pb + back, pa + back, glm::cross(a.forward, a.across));
            }
    }
}

// `kickers` is the JSON list behind path_.kickers() and must be in the same order, since the two
// are matched by index. It is needed only for the "water" flag, which CourseKicker does not hold.
void StuntDressing::markRamps(const Json& kickers, float gapDepth) {
    const auto& ks = path_.kickers();
    for (std::size_t i = 0; i < ks.size(); ++i) {
        const CourseKicker& k = ks[i];
        const float lip = k.s + k.length;
        // A raised landing is tested first, since such a ramp normally has a gap as well and would
        // otherwise count as a gap jump.
        const char* kind = k.landing > 0 ? "air ramp" : k.gap > 0 ? "gap jump" : "kicker";
        features.push_back({kind, k.s, k.end()});
        // Chevrons from 3 s out at speed, then up the ramp itself.
        chevrons(Ramp, k.s - 30.0f, k.s + k.length - 2.0f, 7.0f);
        // The lip in yellow and white blocks.
        const int blocks = 6;
        // Six blocks across the road, 2 m each on a 12 m road. They are lifted 0.05 against the
        // chevrons' 0.04, so they stay on top where the two overlap.
        for (int b = 0; b < blocks; ++b) {
            const float x0 = -width_ * 0.5f + width_ * float(b) / blocks;
            roadQuad(b % 2 ? White : Ramp, lip - 1.4f, lip - 0.05f, x0, x0 + width_ / blocks,
                     0.05f);
        }
        if (k.gap > 0) {
            // The landing's edge in green, and green arrows down the landing ramp.
            roadQuad(Landing, k.gapEnd() + 0.05f, k.gapEnd() + 1.6f, -width_ * 0.5f, width_ * 0.5f,
                     0.05f);
            if (k.landing > 0) chevrons(Landing, k.gapEnd() + 8.0f, k.end() - 4.0f, 9.0f);
        }
        // A list shorter than the path's kickers, or an entry without the key, means no water.
        const bool water = i < kickers.size() && kickers[i].value("water", false);
        if (water && k.gap > 0) {
            const PathSample m = path_.at(k.s + k.length + k.gap * 0.5f);
            // Taking the feature height off the path's height at mid-gap gives the level of the
            // plain road. With that road at y = 10 and a gapDepth of 8, base is 9.75 and the water
            // lies at 9.75 - 8 + 2.2 = 3.95.
            const float base = m.centre.y - path_.featureHeight(m.s) - 0.25f;
            const float y = base - gapDepth + 2.2f;
            const glm::vec3 c(m.centre.x, y, m.centre.z);
            // Flattened, so that the single quad of water is level even where the road climbs.
            const glm::vec3 f = glm::normalize(glm::vec3(m.forward.x, 0, m.forward.z));
            // Half extents: the water runs 6 m past each end of the gap and 14 m past each edge of
            // the road.
            const float along = k.gap * 0.5f + 6.0f, across = width_ * 0.5f + 14.0f;
            mesh(Water).addQuad(c - f * along - m.right * across, c - f * along + m.right * across,
                                c + f * along + m.right * across, c + f * along - m.right * across,
                                {0, 1, 0});
        }
    }
}

void StuntDressing::addGate(const std::string& kind, float s) {
    // Any kind other than "boost" is drawn as a slow-motion gate.
    const Colour c = kind == "boost" ? Boost : Slow;
    features.push_back({c == Boost ? "boost gate" : "slow-motion gate", s - 2, s + 2});
    const PathSample at = path_.at(s);
    const float half = width_ * 0.5f + 1.0f, height = 6.5f;
    const glm::quat rot = heading(at.forward);
    for (int side = -1; side <= 1; side += 2) {
        // Uses the horizontal `right`, so both feet stand level with the centre line even on a
        // banked road.
        const glm::vec3 foot = at.centre + at.right * (float(side) * half);
        meshgen::addBox(mesh(Post), foot + glm::vec3(0, height * 0.5f, 0), {0.7f, height, 0.7f},
                        rot);
        // A coloured band round each post at eye height.
        meshgen::addBox(mesh(c), foot + glm::vec3(0, 1.6f, 0), {0.8f, 1.4f, 0.8f}, rot);
    }
    // The extra 0.7 is one post's thickness, which brings the beam flush with the posts' outer
    // faces. It spans 6.3 to 7.9 m above the road and so overlaps the 6.5 m posts slightly,
    // leaving no slit.
    meshgen::addBox(mesh(c), at.centre + glm::vec3(0, height + 0.6f, 0),
                    {2 * half + 0.7f, 1.6f, 0.5f}, rot);
    // Boost arrows lead into the pad; a slow-motion gate stands over a ramp's lip, whose own
    // marks say enough there.
    if (c == Boost) chevrons(c, s - 14.0f, s + 1.0f, 5.0f);
}

// Draws on the Post and Landing meshes, so flags share the landing marks' green. Here the feet
// follow `across`, and therefore the tilt of a bank, while the posts themselves stay upright.
void StuntDressing::markCheckpoint(float s) {
    const PathSample at = path_.at(s);
    const glm::quat rot = heading(at.forward);
    for (int side = -1; side <= 1; side += 2) {
        const glm::vec3 foot = at.centre + at.across * (float(side) * (width_ * 0.5f + 0.9f));
        meshgen::addBox(mesh(Post), foot + glm::vec3(0, 1.5f, 0), {0.25f, 3.0f, 0.25f}, rot);
        // The flag points inwards, over the road's edge.
        meshgen::addBox(mesh(Landing),
                        foot + glm::vec3(0, 2.6f, 0) - at.right * (float(side) * 0.7f),
                        {1.2f, 0.7f, 0.08f}, rot);
    }
}

// Each entry must have "kind" and "s", as at() throws without them; the other keys have defaults.
void StuntDressing::placeObstacles(const Json& obstacles) {
    Engine& e = course_.engine();
    // The seed depends only on the number of entries, so the same course gets the same piles on
    // each build. Adding an entry, or changing the order or number of draws below, moves the
    // obstacles.
    std::mt19937 rng(9173u + unsigned(obstacles.size()));
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::shared_ptr<Mesh> cone;
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
        const Json& o = obstacles[i];
        const std::string name = o.at("kind").get<std::string>();
        const ObstacleKind* kind = &kObstacles[0];
        for (const auto& k : kObstacles)
            if (name == k.name) kind = &k;
        const float s = o.at("s").get<float>();
        const int count = o.value("count", 8);
        const float lateral = o.value("lateral", 0.0f);
        const float spread = o.value("spread", width_ * 0.35f);
        features.push_back({"obstacles", s - 4, s + 8});
        GameObject* group = e.createObject(fmt::format("Obstacles{}", i + 1), root_);
        for (int n = 0; n < count; ++n) {
            // A loose pile: staggered rows across the road, a little random.
            const float along = s + float(n / 4) * 2.2f + 0.4f * u(rng);
            // Four to a row, at -1, -1/3, 1/3 and 1 times `spread`; n / 4 is an integer division
            // that starts a new row every 2.2 m. On a 12 m road the default spread is 4.2, which
            // puts a row at about -4.2, -1.4, 1.4 and 4.2 m before the jitter.
            const float x = lateral + spread * (float(n % 4) - 1.5f) / 1.5f + 0.3f * u(rng);
            const PathSample at = path_.at(along);
            GameObject* b =
                e.createObject(fmt::format("{}{:02}", kind->name, ++obstacleCount_), group);
            // Kept inactive until its collider, mass, mesh and colour are set; the switch back on
            // must stay last.
            b->setActive(false);
            // The position is the body's centre, so it is raised by half its height, plus 2 cm so
            // that it does not start inside the road.
            b->transform().setPosition(at.centre + at.across * x +
                                       glm::vec3(0, kind->size.y * 0.5f + 0.02f, 0));
            b->transform().setRotation(heading(at.forward) *
                                       glm::angleAxis(0.6f * u(rng), glm::vec3(0, 1, 0)));
            // A box for all three kinds, whatever the visible mesh.
            auto* box = b->addComponent<BoxCollider>();
            box->size = kind->size;
            auto* rb = b->addComponent<Rigidbody>();
            rb->mass = kind->mass;
            rb->angularDrag = 0.3f;
            auto* f = b->addComponent<MeshFilter>();
            if (name == "cone") {
                // Built for the first cone and shared by the later ones in all groups. The mesh is
                // centred on the origin, with its base at minus half the height, to line up with
                // the collider.
                if (!cone) {
                    cone = std::make_shared<Mesh>();
                    meshgen::addCone(*cone, {0, -kind->size.y * 0.5f, 0}, kind->size.x * 0.5f,
                                     kind->size.y, 8);
                    meshgen::addBox(*cone, {0, -kind->size.y * 0.5f + 0.03f, 0},
                                    {kind->size.x * 1.1f, 0.06f, kind->size.x * 1.1f});
                }
                f->shape = "";
                f->setMesh(cone);
            } else {
                f->shape = name == "crate" ? "box" : "cylinder";
                f->size = kind->size;
            }
            auto* r = b->addComponent<MeshRenderer>();
            std::string err;
            r->sharedMaterial = Assets::load<Material>("course_prop", err);
            r->color = kind->colour;
            b->setActive(true);
        }
    }
}

// Hands each gathered mesh over with the look of its colour. The meshes are not cleared
// afterwards, so a second call would create the same objects again.
void StuntDressing::finish() {
    GameObject* marks = course_.engine().createObject("StuntMarks", root_);
    for (int c = 0; c < kColours; ++c)
        if (meshes_[c] && !meshes_[c]->vertices.empty())
            course_.meshObject(kLooks[c].name, marks, kLooks[c].material, kLooks[c].colour,
                               meshes_[c]);
}

}  // namespace qv
