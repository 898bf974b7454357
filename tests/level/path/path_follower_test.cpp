// PathFollower following the closed path of a WaypointPath, frame by frame on the fixed clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "level/path/path_follower.h"
#include "level/path/waypoint_path.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"

namespace qv {
namespace {

const std::vector<glm::vec3> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};

// Builds a path and one follower in an engine of its own. The raw pointers refer to objects
// created in that engine, so they are usable only as long as the scene lives.
struct PathScene {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<GameObject*> points;
    WaypointPath* path = nullptr;
    GameObject* mover = nullptr;
    PathFollower* car = nullptr;

    PathScene(const std::vector<glm::vec3>& at, bool check, glm::vec3 start, float speed) {
        GameObject* holder = engine->createObject("path");
        path = holder->addComponent<WaypointPath>();
        for (std::size_t i = 0; i < at.size(); ++i) {
            GameObject* p = engine->createObject("wp" + std::to_string(i));
            p->transform().setPosition(at[i]);
            path->waypoints.emplace_back(p);
            points.push_back(p);
        }
        path->check = check;
        mover = engine->createObject("mover");
        mover->transform().setPosition(start);
        car = mover->addComponent<PathFollower>();
        // The follower gets its path and speed before a frame has run, so its first frame already
        // works with the complete scene.
        car->waypointscontainer.reset(holder);
        car->speed = speed;
    }
    glm::vec3 position() const { return mover->transform().position(); }
};

TEST(PathFollower, VisitsTheWaypointsInListOrderOrReversedWithCheck) {
    struct Case {
        bool check;
        std::vector<int> visits;
    };
    const Case cases[] = {{false, {0, 1, 2, 3, 0}}, {true, {3, 2, 1, 0, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        // With check set the list runs backwards, so the mover starts at corner 3. At 3 units a
        // second it moves 0.05 a frame, less than the 0.1 radius below, so it cannot jump over a
        // corner; a lap of about 40 units takes about 800 of the 900 frames allowed.
        PathScene s(kSquare, c.check, kSquare[c.check ? 3 : 0], 3.0f);
        std::vector<int> seen;
        for (int f = 0; f < 900 && seen.size() < c.visits.size(); ++f) {
            s.engine->frame();
            // A corner is recorded once per visit: seen.back() blocks repeats while the mover is
            // still near it, yet lets the starting corner be recorded again when the lap closes.
            for (int i = 0; i < 4; ++i)
                if (glm::distance(s.position(), kSquare[i]) < 0.1f &&
                    (seen.empty() || seen.back() != i))
                    seen.push_back(i);
        }
        EXPECT_EQ(seen, c.visits);
    }
}

TEST(PathFollower, AnObjectFarFromThePathIsPlacedAtTheFirstWaypoint) {
    PathScene s(kSquare, false, {100, 0, 100}, 1.0f);
    s.engine->frame();
    EXPECT_LT(glm::distance(s.position(), kSquare[0]), 0.01f);
    EXPECT_LT(s.car->pathTime(), 0.001);
}

TEST(PathFollower, AnObjectOnTheFirstSegmentMovesItsReachAlongItFacingAhead) {
    // 60 units per second at 60 frames per second: one unit per frame.
    PathScene s(kSquare, false, {5, 0, 0}, 60.0f);
    s.engine->frame();
    const glm::vec3 p = s.position();
    EXPECT_NEAR(glm::distance(p, glm::vec3(5, 0, 0)), 1.0f, 0.01f);
    EXPECT_GT(p.x, 5.0f);
    EXPECT_GT(s.mover->transform().forward().x, 0.99f);
    EXPECT_GT(s.car->pathTime(), 0.0);
    EXPECT_LT(s.car->pathTime(), 1.0);
}

TEST(PathFollower, ATooLongFrameStopsJustShortOfTheSegmentEnd) {
    // This speed gives a reach of over 16,000 units a frame, far more than the whole path, so only
    // the limit of one unit of path parameter per frame stops the mover.
    PathScene s(kSquare, false, kSquare[0], 1.0e6f);
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        s.engine->frame();
        EXPECT_LT(s.car->pathTime(), frame);
        // The small shortfall adds up, because each frame starts from where the last one stopped:
        // after frame 3 the parameter may lie anywhere between 2.9994 and 3.
        EXPECT_GT(s.car->pathTime(), frame - 0.0002 * frame);
        const float d = glm::distance(s.position(), kSquare[frame % 4]);
        EXPECT_GT(d, 0.0f);
        EXPECT_LT(d, 0.01f);
    }
}

TEST(PathFollower, MovingAWaypointBendsThePathAtOnce) {
    PathScene s(kSquare, false, kSquare[0], 1.0e6f);
    s.engine->frame();  // now just short of waypoint 1
    // Waypoint 2 moves from z = 10 to z = -20 between two frames. A path remembered from the first
    // frame would still end the next segment near z = 10.
    s.points[2]->transform().setPosition({10, 0, -20});
    s.engine->frame();  // the second segment now heads to -z
    EXPECT_LT(s.position().z, -19.9f);
}

TEST(PathFollower, StandsStillWhileGameTimeStands) {
    PathScene s(kSquare, false, {5, 0, 0}, 60.0f);
    s.engine->frame();
    const glm::vec3 before = s.position();
    s.engine->setTimeScale(0);
    s.engine->runFrames(30);
    // Compared exactly: thirty frames without game time may not shift the mover even by a rounding
    // error.
    EXPECT_EQ(s.position(), before);
}

}  // namespace
}  // namespace qv
