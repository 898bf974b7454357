#pragma once
// Drives the CarController on its object along an ordered list of waypoint objects: steers at a
// look-ahead target, slows before sharp turns and jumps, reverses when stuck and puts the car
// back upright on the last passed waypoint when it is flipped or has fallen.
//
// The driver keeps its place on the path (the waypoint it heads for) and a copy of the
// waypoints' positions, so that a step reads no transforms: the copy is made again when the list
// changed (each step compares the objects it holds) and when the engine reports that a watched
// waypoint moved or went away.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class CarController;
class GameObject;

class AIDriver : public Component {
public:
    std::vector<Ref<GameObject>> waypoints;
    bool loop = true;              // after the last waypoint, head for the first again
    float lookAhead = 8.0f;        // metres beyond the car along the path
    float reachRadius = 6.0f;      // a waypoint counts as passed inside this distance
    float cruiseSpeed = 22.0f;     // m/s on straights
    float cornerSpeed = 9.0f;      // m/s at a right-angle turn
    float jumpSpeed = 14.0f;       // m/s approaching a waypoint marked as a jump
    float jumpHeightDelta = 1.0f;  // waypoints this much above the previous count as a ramp
    float stuckTime = 2.0f;        // seconds below 1 m/s with throttle before reversing
    float reverseTime = 1.2f;
    float fallDepth = 20.0f;   // metres below the lowest waypoint counts as fallen
    float flippedTime = 2.0f;  // seconds upside down before a reset
    float cornerGrip = 8.0f;   // m/s^2 of sideways grip the driver counts on in bends
    float brakeDecel = 6.0f;   // m/s^2 it counts on to slow down before one
    float lostTime =
        10.0f;  // seconds without passing a waypoint before a reset (wedged off the road)

    int currentWaypoint() const { return current_; }
    int lapsCompleted() const { return laps_; }
    int waypointsPassed() const { return passed_; }
    int resets() const { return resets_; }
    int reversals() const { return reversals_; }
    // A path without loop ends at its last waypoint; the car then stops.
    bool finished() const { return finished_; }
    // Replaces the path from code (the autodrive option copies an opponent's path).
    void setWaypoints(std::vector<Ref<GameObject>> w);
    // Another component on the car puts it back on the road (the player's reset): the driver
    // then only says when it wants a reset, and is told to pick up the path again after one.
    bool deferResets = false;
    bool resetWanted() const { return resetWanted_; }
    // After the car was moved elsewhere: head for the nearest waypoint ahead of it.
    void rejoinPath();

    void start() override;
    void fixedUpdate() override;
    static void describe(ClassInfo<AIDriver>& c);

private:
    // Waypoint `index` (wrapped on a loop, clamped otherwise); a waypoint that is gone stands for
    // the car's own position.
    glm::vec3 pathPoint(int index) const;
    int count() const { return int(waypoints.size()); }
    bool keptPathStale() const;
    void refreshPathIfStale();
    float lowestPoint() const;
    // Waypoint `index` lies on a piece that turns the car over (see WaypointSpeed::inverts).
    bool invertsAt(int index) const;
    void resetToLastWaypoint();

    // The stages of one step, in order.
    bool holdIfStopped(CarController& car);  // held by the game, or at the end of an open path
    bool passWaypoint(const glm::vec3& pos, const glm::vec3& prev, const glm::vec3& target);
    glm::vec3 lookAheadPoint(const glm::vec3& pos) const;
    float targetSpeed(const CarController& car, const glm::vec3& pos, const glm::vec3& prev,
                      const glm::vec3& target, float bearing) const;
    float limitForBendsAhead(float wanted, float distToTarget) const;
    bool resetIfLost(const CarController& car, const glm::vec3& pos, float throttle);
    void backOutIfStuck(float& throttle, float& brake, float& steer, float speed);

    SiblingComponent<CarController> car_;
    int current_ = 0;
    int lastPassed_ = -1;
    bool finished_ = false;
    int laps_ = 0;
    int passed_ = 0;
    int resets_ = 0;
    int reversals_ = 0;
    float reverseSteer_ = 0;
    float stuckFor_ = 0, reverseFor_ = 0, flippedFor_ = 0, sinceProgress_ = 0, crawlFor_ = 0;
    bool resetWanted_ = false;

    // The copy of the path (see the top of this file).
    struct KeptPoint {
        const GameObject* object = nullptr;  // what the list held when copied
        glm::vec3 position{0.0f};
        bool live = false;  // false: the waypoint was gone then
        bool inverts = false;
    };
    std::vector<KeptPoint> kept_;
    float lowestKept_ = 1e30f;  // lowest waypoint still there
    bool anyGone_ = false;
    bool keptValid_ = false;
    std::uint64_t keptAtMoves_ = 0;  // Engine::watchedMoves() when copied
};

}  // namespace qv
