// The eight courses built headless: what a player would notice if a course were wrong (a road
// that crosses itself, hills through the asphalt, jumps without a gap, no way for opponents to
// follow the road) is checked on the real course files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "game_data/car_catalog.h"
#include "level/course/car_body.h"
#include "level/course/course_builder.h"
#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/user_settings.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/autodrive.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/checkpoint.h"
#include "platform/vehicle/waypoint_speed.h"
#include "register_all.h"

namespace qv {
namespace {

class CourseTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        Assets::setRoot(QV_SOURCE_ASSETS);
        registerAllTypes();
        log::addSink(capture);
        installPhysics(engine);
    }
    void TearDown() override { log::removeSink(capture); }
    // Loads the level scene that plays the course: the builder runs when the scene wakes.
    CourseBuilder* build(int n) {
        EXPECT_TRUE(engine.scenes().loadNow("scene" + std::to_string(n)));
        auto* b = engine.findObjectOfType<CourseBuilder>();
        EXPECT_NE(b, nullptr);
        return b;
    }
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Engine engine;
};

TEST_P(CourseTest, BuildsAPlayableRoad) {
    CourseBuilder* b = build(GetParam());
    ASSERT_TRUE(b->built());
    for (auto& line : capture->lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    const CoursePath& path = b->path();
    // Long enough for a good run of a minute or more, short enough to stay under two.
    EXPECT_GT(path.length(), 1500.0f);
    EXPECT_LT(path.length(), 3200.0f);
    int gaps = 0;
    for (const auto& k : path.kickers()) gaps += k.gap > 0;
    EXPECT_GE(gaps, 2) << "every course has at least two jumps over a gap";

    const auto& s = path.samples();
    const float width = s.front().width;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Hills never reach the asphalt, at the centre or at either edge.
        if (!s[i].gap)
            for (float side : {-0.5f, 0.0f, 0.5f}) {
                const glm::vec3 p = s[i].centre + s[i].right * (side * width);
                ASSERT_LT(b->groundHeight(p.x, p.z), p.y - 0.05f) << "terrain over the road at s=" << s[i].s;
            }
        // The road never passes close to another stretch of itself.
        for (std::size_t j = i + 40; j < s.size(); j += 3) {
            const glm::vec2 d(s[i].centre.x - s[j].centre.x, s[i].centre.z - s[j].centre.z);
            ASSERT_GT(glm::length(d), width + 8.0f)
                << "road stretches at s=" << s[i].s << " and s=" << s[j].s << " overlap";
        }
    }
    // Over a gap the ground drops away: a short jump lands in the ditch.
    for (const auto& k : path.kickers()) {
        if (k.gap <= 0) continue;
        const PathSample mid = path.at(k.s + k.length + k.gap * 0.5f);
        EXPECT_TRUE(mid.gap);
        EXPECT_LT(b->groundHeight(mid.centre.x, mid.centre.z), mid.centre.y - 4.0f);
    }
    EXPECT_GT(b->waypoints().size(), 100u);
    EXPECT_GT(b->propCount(), 50);
    EXPECT_GT(b->finishDistance(), path.length() - 60.0f);
    // Every jump lands well before the finish: the finish volume never hangs over a gap, and a
    // car lands and settles before it crosses the line.
    for (const auto& k : path.kickers())
        EXPECT_LT(k.s + k.length + k.gap + 60.0f, b->finishDistance()) << "jump at s=" << k.s;
    // The road is one drivable collider tagged "road".
    GameObject* road = engine.find("Course/Road");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->tag(), "road");
    // Its sides and rails are drawn from far off by stand-ins of fewer triangles that keep to
    // where the near meshes are (a misplaced one would show a skirt or band across the field).
    int withStandIns = 0;
    for (const Transform* t : road->transform().children()) {
        const std::string& name = t->gameObject().name();
        if (name != "Sides" && name != "Rails") continue;
        MeshFilter* f = t->gameObject().getComponent<MeshFilter>();
        ASSERT_TRUE(f && f->mesh()) << name;
        if (f->lods.empty()) continue;  // a deck on pillars is as simple from far off
        const MeshFilter::Lod& far = f->lods.front();
        ASSERT_TRUE(far.mesh) << name;
        EXPECT_LT(far.mesh->triangleCount(), f->mesh()->triangleCount()) << name;
        const glm::vec3 lo = f->mesh()->boundsMin() - 0.5f, hi = f->mesh()->boundsMax() + 0.5f;
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(far.mesh->boundsMin(), lo))) << name;
        EXPECT_TRUE(glm::all(glm::lessThanEqual(far.mesh->boundsMax(), hi))) << name;
        ++withStandIns;
    }
    EXPECT_GT(withStandIns, 10);
}

TEST_P(CourseTest, RoadColliderUnderEveryWaypoint) {
    // Under every waypoint off the gaps lies the road, at the waypoint's height.
    CourseBuilder* b = build(GetParam());
    ASSERT_TRUE(b->built());
    engine.runFrames(3);  // colliders join the world at the first physics step
    auto* world = engine.system<PhysicsWorld>();
    ASSERT_NE(world, nullptr);
    for (std::size_t i = 0; i < b->waypoints().size(); i += 7) {
        const glm::vec3 p = b->waypoints()[i]->transform().position();
        // On a loop or corkscrew the surface lies under the waypoint as the car stands there.
        if (const auto* w = b->waypoints()[i]->getComponent<WaypointSpeed>(); w && w->inverts) {
            const StuntTrack* track = nullptr;
            for (const StuntTrack& t : b->tracks())
                if (t.frameUnder(p) >= 0) track = &t;
            ASSERT_NE(track, nullptr) << "waypoint " << i << " off its piece";
            const glm::vec3 up = track->frames()[std::size_t(track->frameUnder(p))].up;
            auto hit = world->raycast(p + up * 2.0f, -up, 30.0f);
            ASSERT_TRUE(hit.has_value()) << "nothing under waypoint " << i;
            EXPECT_EQ(hit->collider->gameObject().tag(), "road") << "waypoint " << i;
            EXPECT_NEAR(hit->distance, 2.5f, 0.6f) << "waypoint " << i;
            continue;
        }
        float along = 0;
        const int k = b->path().nearest(p, &along);
        if (b->path().samples()[std::size_t(k)].gap) continue;  // over a gap: nothing to land on
        auto hit = world->raycast(p + glm::vec3(0, 5, 0), {0, -1, 0}, 30.0f);
        ASSERT_TRUE(hit.has_value()) << "nothing under waypoint " << i;
        EXPECT_EQ(hit->collider->gameObject().tag(), "road") << "waypoint " << i;
        EXPECT_NEAR(hit->point.y, p.y - 0.5f, 0.6f);
    }
}

// The drivers read the speed a piece asks for from the waypoints of its run-up: a gap jump
// that names none asks the lip speed that lands 10-20 m past the far edge (flown here step by
// step), and the crests of a raised stretch a speed at which the wheels stay on the road.
TEST_P(CourseTest, RunUpsAskASpeedThatClearsEachGapAndKeepsTheWheelsDownOverEachCrest) {
    CourseBuilder* b = build(GetParam());
    ASSERT_TRUE(b->built());
    // The waypoint nearest the road at s: a loop's or corkscrew's own waypoints come between
    // the road's, so their order says nothing of where they are.
    auto askedAt = [&](float s) {
        const glm::vec3 at = b->path().at(s).centre;
        const GameObject* w = nullptr;
        float nearest = 1e30f;
        for (const GameObject* candidate : b->waypoints()) {
            const float d = glm::distance(candidate->transform().position(), at);
            if (d < nearest) nearest = d, w = candidate;
        }
        const auto* speed = w->getComponent<WaypointSpeed>();
        return speed ? speed->speed : 0.0f;
    };
    for (const CourseKicker& k : b->path().kickers()) {
        if (k.gap <= 0 || k.speed > 0) continue;
        SCOPED_TRACE("gap jump at " + std::to_string(int(k.s)) + " m");
        const float v = askedAt(k.s - 30.0f);
        ASSERT_GT(v, 0.0f);
        EXPECT_EQ(askedAt(k.s + k.length * 0.5f), v) << "and up the ramp";
        const float angle = std::atan(2.0f * k.height / k.length);
        glm::vec2 p(0, k.height), vel(v * std::cos(angle), v * std::sin(angle));
        while (p.y > k.landing) {
            vel.y -= 9.81f * 0.001f;
            p += vel * 0.001f;
        }
        EXPECT_GT(p.x, k.gap + 10.0f);
        EXPECT_LT(p.x, k.gap + 20.0f);
    }
    for (const CourseRaise& r : b->path().raises()) {
        SCOPED_TRACE("raised road from " + std::to_string(int(r.from)) + " m");
        // Where each slope meets the deck, and half way down the slope beyond.
        for (float crest : {r.from, r.to, r.from - r.slope * 0.25f, r.to + r.slope * 0.25f}) {
            const float v = askedAt(crest);
            ASSERT_GT(v, 0.0f);
            EXPECT_LE(v * v * 6.0f * r.height / (r.slope * r.slope), 9.81f * 1.001f);
        }
    }
}

TEST_P(CourseTest, CheckpointsStandOnSolidRoadInOrderBeforeEveryJump) {
    CourseBuilder* b = build(GetParam());
    ASSERT_TRUE(b->built());
    const auto gates = engine.findObjectsOfType<Checkpoint>();
    ASSERT_EQ(int(gates.size()), b->checkpointCount());
    ASSERT_GE(gates.size(), 8u) << "about one every 150 m";
    float prevS = 0;
    int prevOrder = 0;
    std::vector<float> at;
    for (const Checkpoint* c : gates) {
        float off = 0;
        const int k = b->path().nearest(c->gameObject().transform().position(), &off);
        const PathSample& p = b->path().samples()[std::size_t(k)];
        EXPECT_FALSE(p.gap);
        EXPECT_LT(off, 1.5f);  // samples lie 2 m apart
        EXPECT_GT(c->order, prevOrder);
        EXPECT_GT(p.s, prevS);
        prevOrder = c->order;
        prevS = p.s;
        at.push_back(p.s);
    }
    // A reset after a missed jump comes with a run-up to the ramp.
    for (const auto& k : b->path().kickers()) {
        const bool before = std::any_of(
            at.begin(), at.end(), [&](float s) { return s < k.s - 15.0f && s > k.s - 160.0f; });
        EXPECT_TRUE(before) << "no checkpoint before the jump at s=" << k.s;
    }
}

TEST_P(CourseTest, AtLeastEightStuntsOfFourKindsAndABigAirRampOntoItsLanding) {
    CourseBuilder* b = build(GetParam());
    ASSERT_TRUE(b->built());
    const auto& features = b->features();
    std::set<std::string> kinds;
    for (const CourseFeature& f : features) kinds.insert(f.kind);
    EXPECT_GE(features.size(), 8u);
    EXPECT_GE(kinds.size(), 4u);
    for (const char* kind : {"air ramp", "gap jump", "elevated road", "boost gate"})
        EXPECT_TRUE(kinds.count(kind)) << "no " << kind;
    // The air ramp lands on a ramp as high as its lip, which runs back down to the road; the
    // run-up asks the drivers for the speed that clears the gap.
    const CoursePath& path = b->path();
    int airRamps = 0;
    for (const CourseKicker& k : path.kickers()) {
        if (k.landing <= 0) continue;
        ++airRamps;
        const float lip = path.featureHeight(k.s + k.length - 0.01f);
        EXPECT_NEAR(path.featureHeight(k.gapEnd() + 0.01f), lip, 0.1f);
        EXPECT_LT(path.featureHeight(k.end() + 1.0f), 0.01f);
        EXPECT_TRUE(path.inGap(k.s + k.length + k.gap * 0.5f));
        EXPECT_GT(k.speed, 20.0f);
        int fast = 0;
        for (const GameObject* w : b->waypoints()) {
            const auto* v = w->getComponent<WaypointSpeed>();
            float off = 0;
            const float s =
                path.samples()[std::size_t(path.nearest(w->transform().position(), &off))].s;
            if (s > k.s - 60 && s < k.s) fast += v && v->speed == k.speed;
        }
        EXPECT_GE(fast, 4) << "the run-up's waypoints carry the ramp's speed";
    }
    EXPECT_EQ(airRamps, 1);
    // A bank tilts the road across by its angle at its middle.
    for (const CourseBank& bank : path.banks()) {
        const PathSample mid = path.at((bank.from + bank.to) * 0.5f);
        EXPECT_NEAR(std::asin(-mid.across.y), glm::radians(bank.angle), glm::radians(1.0f));
    }
}

TEST_P(CourseTest, LooseObstaclesStandOnTheRoadAndComeToRest) {
    CourseBuilder* b = build(GetParam());
    ASSERT_TRUE(b->built());
    std::vector<Rigidbody*> loose;
    for (Rigidbody* rb : engine.findObjectsOfType<Rigidbody>())
        if (rb->gameObject().transform().parent() &&
            rb->gameObject().transform().parent()->gameObject().name().starts_with("Obstacles"))
            loose.push_back(rb);
    ASSERT_GE(loose.size(), 16u) << "two piles or more";
    std::vector<glm::vec3> placed;
    for (Rigidbody* rb : loose) placed.push_back(rb->gameObject().transform().position());
    engine.runFrames(180);  // 3 s: the piles settle where they were put
    for (std::size_t i = 0; i < loose.size(); ++i) {
        const glm::vec3 p = loose[i]->gameObject().transform().position();
        EXPECT_LT(glm::length(loose[i]->velocity()), 0.05f) << loose[i]->gameObject().name();
        EXPECT_LT(glm::length(p - placed[i]), 0.3f) << loose[i]->gameObject().name();
    }
    // They are loose: one knocked forward slides off and settles again on the road.
    Rigidbody* hit = loose.front();
    const glm::vec3 before = hit->gameObject().transform().position();
    hit->setVelocity(glm::vec3(0, 2, 0) + hit->gameObject().transform().forward() * 6.0f);
    engine.runFrames(240);
    const glm::vec3 after = hit->gameObject().transform().position();
    EXPECT_GT(glm::length(after - before), 1.0f);
    EXPECT_LT(glm::length(hit->velocity()), 0.05f);
    EXPECT_NEAR(after.y, before.y, 0.8f) << "back down on the road";
}

INSTANTIATE_TEST_SUITE_P(AllCourses, CourseTest, ::testing::Range(1, 9));

// A broken material asked for by every road segment or every roadside prop: the course still
// builds, and the log has one line for it, not one per piece.
TEST(CourseAssets, ABrokenMaterialIsReportedOnceForTheWholeCourse) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::path(QV_BUILD_DIR) / "test-course-assets" / ("broken-" + std::to_string(::getpid()));
    registerAllTypes();
    for (const char* broken : {"course_road", "course_prop", "course_rail"}) {
        fs::remove_all(root);
        fs::create_directories(root / "materials");
        for (const auto& e : fs::directory_iterator(QV_SOURCE_ASSETS))
            if (e.path().filename() != "materials")
                fs::create_directory_symlink(e.path(), root / e.path().filename());
        for (const auto& e : fs::directory_iterator(fs::path(QV_SOURCE_ASSETS) / "materials"))
            fs::create_symlink(e.path(), root / "materials" / e.path().filename());
        fs::remove(root / "materials" / (std::string(broken) + ".json"));
        std::ofstream(root / "materials" / (std::string(broken) + ".json")) << "{\"color\": [1, 0";
        Assets::clearCache();
        Assets::setRoot(root.string());
        auto capture = std::make_shared<CaptureSink>();
        log::addSink(capture);
        {
            Engine engine;
            installPhysics(engine);
            ASSERT_TRUE(engine.scenes().loadNow("scene1"));
            auto* b = engine.findObjectOfType<CourseBuilder>();
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->built()) << broken;
        }
        log::removeSink(capture);
        int naming = 0;
        for (const LogLine& l : capture->lines())
            naming += l.text.find(std::string(broken) + ".json") != std::string::npos;
        EXPECT_EQ(naming, 1) << broken;
    }
    fs::remove_all(root);
    Assets::clearCache();
    Assets::setRoot(QV_SOURCE_ASSETS);
}

TEST(CarCatalog, SixDistinctCarsWithSaneHandling) {
    const auto& cars = carSpecs();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        EXPECT_GT(cars[i].mass, 500.0f);
        EXPECT_GT(cars[i].topSpeed, 25.0f);
        EXPECT_GE(speedRating(cars[i]), 1);
        EXPECT_LE(gripRating(cars[i]), 5);
        for (std::size_t j = 0; j < i; ++j) EXPECT_STRNE(cars[i].style, cars[j].style);
    }
    EXPECT_EQ(carSpec(0), nullptr);
    EXPECT_EQ(carSpec(7), nullptr);
    EXPECT_STREQ(carSpec(6)->style, "monster");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// An AI-driven car of each style runs the whole course at a clean run's pace: the road, the
// kickers and the gaps must be drivable, in the time a good run takes.
struct DriveCase {
    int course;
    int car;
};

class CourseDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(CourseDrive, AIDriverReachesTheFinish) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    Engine engine;
    installPhysics(engine);
    GameObject* o = engine.createObject("Builder");
    o->setActive(false);
    auto* b = o->addComponent<CourseBuilder>();
    b->course = "course" + std::to_string(GetParam().course);
    GameObject* car = engine.createObject("Car");
    car->setActive(false);
    car->addComponent<CarBody>()->style = carSpec(GetParam().car)->style;
    car->addComponent<Rigidbody>();
    car->addComponent<BoxCollider>();
    car->addComponent<CarController>();
    auto* ai = car->addComponent<AIDriver>();
    b->playerCars = {Ref<GameObject>(car)};
    o->setActive(true);
    car->setActive(true);
    setCleanRunPace(*ai);
    ASSERT_TRUE(b->built());
    const glm::vec3 finish = b->path().at(b->finishDistance()).centre;
    double reached = -1;
    auto* cc = car->getComponent<CarController>();
    int jumps = 0, airFrames = 0;
    for (int f = 0; f < 60 * 150; ++f) {
        engine.frame();
        if (cc->wheelsOnGround() == 0) {
            if (++airFrames == 30) ++jumps;  // half a second off the ground
        } else {
            airFrames = 0;
        }
        const glm::vec3 p = car->transform().position();
        if (glm::length(glm::vec2(p.x - finish.x, p.z - finish.z)) < 8.0f) {
            reached = engine.time();
            break;
        }
    }
    const glm::vec3 at = car->transform().position();
    const glm::vec3 wp = b->waypoints()[std::size_t(ai->currentWaypoint())]->transform().position();
    ASSERT_GT(reached, 0) << "stuck at waypoint " << ai->currentWaypoint() << " of "
                          << b->waypoints().size() << " after " << ai->resets() << " resets, at ("
                          << at.x << ", " << at.y << ", " << at.z << ") with the waypoint at ("
                          << wp.x << ", " << wp.y << ", " << wp.z << ")";
    RecordProperty("seconds", std::to_string(reached));
    std::printf("course %d car %d: finish after %.1f s, %d jumps, %d resets\n", GetParam().course,
                GetParam().car, reached, jumps, ai->resets());
    EXPECT_GE(jumps, 2) << "the kickers threw the car over the gaps";
    EXPECT_GT(reached, 60.0);
    EXPECT_LT(reached, 120.0);
}

INSTANTIATE_TEST_SUITE_P(Courses, CourseDrive,
                         ::testing::Values(DriveCase{1, 1}, DriveCase{2, 2}, DriveCase{3, 3},
                                           DriveCase{4, 4}, DriveCase{5, 5}, DriveCase{6, 6},
                                           DriveCase{7, 1}, DriveCase{8, 2}));

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The graphics quality setting decides how many props line a course.
TEST(CourseQuality, LowerQualityScattersFewerProps) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    registerAllTypes();
    auto props = [](const char* quality) {
        Engine engine;
        installPhysics(engine);
        auto settings = std::make_shared<UserSettingsStore>();
        settings->settings().quality = quality;
        engine.provide<UserSettingsStore>(settings);
        EXPECT_TRUE(engine.scenes().loadNow("scene2"));
        return engine.findObjectOfType<CourseBuilder>()->propCount();
    };
    const int high = props("high"), medium = props("medium"), low = props("low");
    EXPECT_GT(high, medium);
    EXPECT_GT(medium, low);
    EXPECT_GT(low, 0);
}

}  // namespace
}  // namespace qv
