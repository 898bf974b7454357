// Loops and corkscrews: their shape over the road, the pull that holds a car to them, and an
// AI-driven car of every garage style going through both on a short straight course and coming
// out upright on the road beyond, with the driver's progress past them.
#include "level/course/stunt_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <tuple>
#include <vector>

#include "game_data/car_catalog.h"
#include "level/course/car_body.h"
#include "level/course/course_builder.h"
#include "level/course/course_path.h"
#include "level/course/track_gravity.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/autodrive.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/waypoint_speed.h"
#include "register_all.h"

namespace qv {
namespace {

constexpr float kWidth = 12.0f;

// A flat straight road 500 m long, heading +z.
CoursePath straightRoad() {
    CoursePath p;
    p.build({{0, 0, 0}, {0, 0, 250}, {0, 0, 500}}, 2.0f, kWidth, {}, {});
    return p;
}

struct ShapeCase {
    const char* name;
    StuntTrack track;
    float top;  // highest the centre line climbs over the road
};

std::vector<ShapeCase> shapes(const CoursePath& road) {
    return {
        {"loop r10", StuntTrack::loop(road, {200, 10, 0}, kWidth), 20},
        {"loop r15", StuntTrack::loop(road, {200, 15, 0}, kWidth), 30},
        {"corkscrew 64 m r7", StuntTrack::corkscrew(road, {200, 64, 7, 0}, kWidth), 14},
        {"corkscrew 120 m r9", StuntTrack::corkscrew(road, {200, 120, 9, 0}, kWidth), 18},
    };
}

TEST(StuntTrack, MeetsTheRoadLevelAtBothEndsAndNeverDipsUnderIt) {
    const CoursePath road = straightRoad();
    for (const ShapeCase& c : shapes(road)) {
        const auto& f = c.track.frames();
        ASSERT_GT(f.size(), 40u) << c.name;
        for (const TrackFrame* end : {&f.front(), &f.back()}) {
            EXPECT_NEAR(end->centre.y, 0.0f, 0.05f) << c.name;
            EXPECT_GT(end->up.y, 0.999f) << c.name << ": flat where it meets the road";
            EXPECT_GT(end->forward.z, 0.99f) << c.name << ": along the road";
        }
        float top = 0;
        for (std::size_t i = 0; i < f.size(); ++i) {
            top = std::max(top, f[i].centre.y);
            if (i) EXPECT_LT(glm::distance(f[i].centre, f[i - 1].centre), 1.5f) << c.name;
            // Frames square: a surface a wheel can follow.
            EXPECT_NEAR(glm::dot(f[i].up, f[i].forward), 0.0f, 1e-3f) << c.name;
            EXPECT_NEAR(glm::dot(f[i].up, f[i].across), 0.0f, 1e-3f) << c.name;
            for (float side : {-0.5f, 0.0f, 0.5f})
                EXPECT_GT(c.track.surfacePoint(i, side * c.track.width()).y, -0.05f)
                    << c.name << " frame " << i << " edge " << side;
        }
        EXPECT_NEAR(top, c.top, 0.5f) << c.name;
        EXPECT_GT(c.track.length(), c.top * 2.5f) << c.name;
    }
}

// The surface takes the road's texture as the road does: once across its width, by distance
// along it. A corner that neighbouring facets or frames share has one texture coordinate, or
// the edge line would repeat on every facet and the centre line's dashes restart every frame.
TEST(StuntTrack, ItsSurfaceIsTexturedAsOneStripLikeTheRoad) {
    const CoursePath road = straightRoad();
    for (const ShapeCase& c : shapes(road)) {
        Mesh surface, red, white, frame;
        c.track.addMeshes({&surface, &red, &white, &frame}, 0, c.track.frames().size());
        ASSERT_GT(surface.vertices.size(), 300u) << c.name;
        float uMin = 1e9f, uMax = -1e9f, vMax = 0;
        std::vector<const MeshVertex*> byPosition;
        for (const MeshVertex& v : surface.vertices) {
            uMin = std::min(uMin, v.uv.x), uMax = std::max(uMax, v.uv.x);
            vMax = std::max(vMax, v.uv.y);
            byPosition.push_back(&v);
        }
        EXPECT_NEAR(uMin, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(uMax, 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(vMax, c.track.length() / c.track.width(), 0.05f) << c.name;
        // Sort so that corners at one point sit together, then compare their coordinates.
        auto key = [](const MeshVertex* v) {
            return std::make_tuple(v->position.x, v->position.y, v->position.z);
        };
        std::sort(byPosition.begin(), byPosition.end(),
                  [&](const MeshVertex* a, const MeshVertex* b) { return key(a) < key(b); });
        int shared = 0, seams = 0;
        for (std::size_t i = 1; i < byPosition.size(); ++i) {
            if (key(byPosition[i]) != key(byPosition[i - 1])) continue;
            ++shared;
            if (glm::distance(byPosition[i]->uv, byPosition[i - 1]->uv) > 1e-4f) ++seams;
        }
        EXPECT_GT(shared, int(surface.vertices.size() / 2)) << c.name;
        EXPECT_EQ(seams, 0) << c.name;
    }
}

TEST(StuntTrack, TheLoopsWayOutPassesBesideItsWayIn) {
    const CoursePath road = straightRoad();
    const StuntTrack loop = StuntTrack::loop(road, {200, 12, 0}, kWidth);
    // The bend tightens in and opens out over a few metres: the way out lands a little ahead.
    EXPECT_GT(loop.exitS(), loop.entryS() + 4.0f);
    EXPECT_LT(loop.exitS(), loop.entryS() + 12.0f);
    EXPECT_LT(loop.footFrom(), loop.entryS() - 5.0f)
        << "over the top it comes back behind the way in";
    // Between the two ribbons where they pass each other at the foot, a metre at least.
    EXPECT_GT(loop.exitLateral() - loop.entryLateral(), loop.width() + 0.99f);
    EXPECT_LE(loop.exitLateral() + loop.width() * 0.5f, kWidth * 0.5f) << "on the road";
    EXPECT_LT(loop.frames().front().centre.x, 0.0f);
    EXPECT_GT(loop.frames().back().centre.x, 0.0f);
    // Upside down at the top, facing back the way the car came.
    const TrackFrame& top = loop.frames()[loop.frames().size() / 2];
    EXPECT_LT(top.up.y, -0.99f);
    EXPECT_LT(top.forward.z, -0.95f);
}

TEST(StuntTrack, PressesACarOnWithItsWeightAndTakesMostOfTheBendOff) {
    const CoursePath road = straightRoad();
    const StuntTrack loop = StuntTrack::loop(road, {200, 12, 0}, kWidth);
    const auto& f = loop.frames();
    const glm::vec3 world(0, -9.81f, 0);
    // Standing still: flat at the foot, nothing changes from the road's gravity.
    EXPECT_LT(glm::length(loop.pullOn(0, glm::vec3(0))), 0.2f);
    for (std::size_t i = 0; i < f.size(); i += 5) {
        // Whatever the frame faces, a car at rest is pressed onto it with the world's weight...
        const glm::vec3 g = world + loop.pullOn(i, glm::vec3(0));
        EXPECT_NEAR(glm::dot(g, f[i].up), -9.81f, 0.01f) << "frame " << i;
        // ...and still slows climbing and gathers speed coming down, at half the world's rate.
        const float along = glm::dot(g, f[i].forward), worldAlong = glm::dot(world, f[i].forward);
        EXPECT_NEAR(along, worldAlong * 0.5f, 0.01f) << "frame " << i;
    }
    // No bend where it leaves the road; a circle of the loop's radius a quarter of the way up,
    // where at speed most of the bend's load is taken off: left at about a fifth.
    EXPECT_LT(f.front().bend, 0.02f);
    std::size_t foot = 0;
    while (f[foot].up.y > std::cos(glm::radians(45.0f))) ++foot;
    const glm::vec3 v = f[foot].forward * 20.0f;
    const float bendLoad = 400.0f / 12.0f;
    const float pushedOff =
        glm::dot(loop.pullOn(foot, v) - loop.pullOn(foot, glm::vec3(0)), f[foot].up);
    EXPECT_NEAR(f[foot].bend, 1.0f / 12.0f, 0.01f);
    EXPECT_GT(pushedOff, bendLoad * 0.7f);
    EXPECT_LT(pushedOff, bendLoad * 0.9f);
}

TEST(StuntTrack, FindsTheFrameUnderACarOnItAndNoneBesideIt) {
    const CoursePath road = straightRoad();
    const StuntTrack loop = StuntTrack::loop(road, {200, 12, 0}, kWidth);
    const auto& f = loop.frames();
    for (std::size_t i = 0; i < f.size(); i += 9) {
        EXPECT_EQ(loop.frameUnder(f[i].centre + f[i].up * 0.6f), int(i)) << "frame " << i;
        // Outside the loop, or beside its outer edge (the way in has the way out on its right,
        // the way out the way in on its left): not on it.
        EXPECT_EQ(loop.frameUnder(f[i].centre - f[i].up * 2.0f), -1) << "frame " << i;
        const float outward = i < f.size() / 2 ? -1.0f : 1.0f;
        EXPECT_EQ(
            loop.frameUnder(f[i].centre + f[i].across * (outward * loop.width() + 2.0f * outward)),
            -1)
            << "frame " << i;
    }
    EXPECT_EQ(loop.frameUnder({0, 1, 100}), -1);
}

// A straight course with a loop and then a corkscrew, nothing else.
nlohmann::json loopAndCorkscrewCourse() {
    return {{"name", "stunt track fixture"},
            {"theme", "grass"},
            {"width", kWidth},
            {"points", {{0, 0, 0}, {0, 300, 0}, {0, 600, 0}}},
            {"loops", {{{"s", 180}, {"radius", 12}}}},
            {"corkscrews", {{{"s", 330}, {"length", 100}, {"radius", 7}, {"speed", 17}}}},
            {"terrain", {{"size", 300}, {"resolution", 33}, {"amplitude", 2}}},
            {"props", {{"count", 0}}}};
}

class ThroughLoopAndCorkscrew : public ::testing::TestWithParam<int> {};

TEST_P(ThroughLoopAndCorkscrew, TheAutodrivenCarComesOutUprightOnTheRoadBeyond) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    Engine engine;
    installPhysics(engine);
    GameObject* o = engine.createObject("Builder");
    o->setActive(false);
    auto* b = o->addComponent<CourseBuilder>();
    GameObject* car = engine.createObject("Car");
    car->setActive(false);
    car->addComponent<CarBody>()->style = carSpec(GetParam())->style;
    car->addComponent<Rigidbody>();
    car->addComponent<BoxCollider>();
    car->addComponent<CarController>();
    auto* ai = car->addComponent<AIDriver>();
    b->playerCars = {Ref<GameObject>(car)};
    o->setActive(true);
    ASSERT_TRUE(b->build(loopAndCorkscrewCourse(), "fixture"));
    car->setActive(true);
    setCleanRunPace(*ai);
    ASSERT_EQ(b->tracks().size(), 2u);
    const StuntTrack& loop = b->tracks()[0];
    const StuntTrack& cork = b->tracks()[1];
    ASSERT_EQ(loop.kind(), StuntTrack::Kind::Loop);
    ASSERT_EQ(cork.kind(), StuntTrack::Kind::Corkscrew);

    // How far round each piece the car got: its highest point and how upside down it was.
    struct Seen {
        float top = -1e9f, leastUp = 1.0f, slowest = 1e9f;
    } seen[2];
    const float beyond = cork.footTo() + 60.0f;
    float s = 0;
    int frames = 0;
    for (; frames < 60 * 60 && s < beyond; ++frames) {
        engine.frame();
        const glm::vec3 p = car->transform().position();
        for (int k = 0; k < 2; ++k)
            if (b->tracks()[std::size_t(k)].frameUnder(p) >= 0) {
                seen[k].top = std::max(seen[k].top, p.y);
                seen[k].leastUp = std::min(seen[k].leastUp, car->transform().up().y);
                seen[k].slowest =
                    std::min(seen[k].slowest, car->getComponent<CarController>()->speed());
            }
        s = b->path().samples()[std::size_t(b->path().nearest(p))].s;
    }
    const glm::vec3 p = car->transform().position();
    ASSERT_GE(s, beyond) << "stopped at s=" << s << " (" << p.x << ", " << p.y << ", " << p.z
                         << ") after " << ai->resets() << " resets";
    EXPECT_EQ(ai->resets(), 0) << "went round by itself, not put back";
    // Round the loop over its top, upside down; over on its roof through the roll.
    EXPECT_GT(seen[0].top, 2 * 12.0f - 1.5f);
    EXPECT_LT(seen[0].leastUp, -0.95f);
    EXPECT_GT(seen[1].top, 2 * 7.0f - 1.5f);
    EXPECT_LT(seen[1].leastUp, -0.9f);
    // Never near a stall on either: the car stays on its wheels and keeps a pace.
    EXPECT_GT(seen[0].slowest, 12.0f);
    EXPECT_GT(seen[1].slowest, 12.0f);
    // Out on the road: upright, on its wheels, near the centre line, still at a racing pace,
    // and the driver past every waypoint of both pieces.
    auto* cc = car->getComponent<CarController>();
    EXPECT_GT(car->transform().up().y, 0.97f);
    EXPECT_EQ(cc->wheelsOnGround(), 4);
    EXPECT_LT(std::abs(p.x), 3.0f);
    EXPECT_LT(p.y, 1.5f);
    EXPECT_GT(cc->speed(), 15.0f);
    int lastOnPiece = -1;
    for (std::size_t i = 0; i < ai->waypoints.size(); ++i)
        if (const auto* w = ai->waypoints[i]->getComponent<WaypointSpeed>(); w && w->inverts)
            lastOnPiece = int(i);
    EXPECT_GT(ai->currentWaypoint(), lastOnPiece);
    // A clean run of 500 m with both pieces, from a standing start.
    EXPECT_LT(frames, 60 * 40);
    // The track held the car for the seconds it took to go round (at 60 steps a second).
    auto* gravity = engine.findObjectOfType<TrackGravity>();
    ASSERT_NE(gravity, nullptr);
    EXPECT_GT(gravity->pulledSteps(), 60 * 4);
}

INSTANTIATE_TEST_SUITE_P(EveryGarageCar, ThroughLoopAndCorkscrew, ::testing::Range(1, 7),
                         [](const auto& info) { return "car" + std::to_string(info.param); });

}  // namespace
}  // namespace qv
