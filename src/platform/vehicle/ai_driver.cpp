#include "platform/vehicle/ai_driver.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/waypoint_speed.h"

namespace qv {

namespace {
glm::vec2 flat(const glm::vec3& v) {
    return {v.x, v.z};
}

// Turn between the two legs that meet at a waypoint, in degrees (0 straight on).
float turnAngle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    glm::vec2 in = flat(b - a), out = flat(c - b);
    if (glm::length(in) < 1e-3f || glm::length(out) < 1e-3f) return 0.0f;
    in = glm::normalize(in);
    out = glm::normalize(out);
    return glm::degrees(std::acos(std::clamp(glm::dot(in, out), -1.0f, 1.0f)));
}
}  // namespace

void AIDriver::setWaypoints(std::vector<Ref<GameObject>> w) {
    waypoints = std::move(w);
    current_ = 0;
    lastPassed_ = -1;
    keptValid_ = false;
}

bool AIDriver::keptPathStale() const {
    if (!keptValid_ || kept_.size() != waypoints.size() || keptAtMoves_ != engine().watchedMoves())
        return true;
    // A kept waypoint that went away was reported; the list itself may have been edited.
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i].object != waypoints[i].raw()) return true;
        if (!kept_[i].live && waypoints[i]) return true;  // its address taken by a new object
    }
    return false;
}

void AIDriver::refreshPathIfStale() {
    if (!keptPathStale()) return;
    kept_.assign(waypoints.size(), KeptPoint{});
    lowestKept_ = 1e30f;
    anyGone_ = false;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        kept_[i].object = waypoints[i].raw();
        GameObject* o = waypoints[i].get();
        if (!o) {
            anyGone_ = true;
            continue;
        }
        // Watched before the read, so a move after it is reported.
        o->transform().watchMoves();
        kept_[i].position = o->transform().position();
        kept_[i].live = true;
        const auto* piece = o->getComponent<WaypointSpeed>();
        kept_[i].inverts = piece && piece->inverts;
        lowestKept_ = std::min(lowestKept_, kept_[i].position.y);
    }
    keptValid_ = true;
    keptAtMoves_ = engine().watchedMoves();
}

// Reads the kept copy: start() and fixedUpdate() bring it up to date first.
glm::vec3 AIDriver::pathPoint(int index) const {
    const int n = count();
    if (n == 0) return transform().position();
    index = loop ? ((index % n) + n) % n : std::clamp(index, 0, n - 1);
    assert(kept_.size() == waypoints.size() && "AIDriver: path read before refreshPathIfStale");
    const KeptPoint& p = kept_[std::size_t(index)];
    return p.live ? p.position : transform().position();
}

bool AIDriver::invertsAt(int index) const {
    const int n = count();
    if (n == 0) return false;
    index = loop ? ((index % n) + n) % n : std::clamp(index, 0, n - 1);
    return kept_[std::size_t(index)].inverts;
}

float AIDriver::lowestPoint() const {
    if (!anyGone_) return lowestKept_;
    // A gone waypoint stands for the car, which moves: take them all in turn.
    float lowest = 1e30f;
    for (int i = 0; i < count(); ++i) lowest = std::min(lowest, pathPoint(i).y);
    return lowest;
}

void AIDriver::start() {
    rejoinPath();
}

void AIDriver::rejoinPath() {
    stuckFor_ = reverseFor_ = flippedFor_ = sinceProgress_ = crawlFor_ = 0;
    resetWanted_ = false;
    // Head for the waypoint nearest ahead of the car.
    const int n = count();
    if (n == 0) return;
    refreshPathIfStale();
    const glm::vec3 p = transform().position();
    float best = 1e30f;
    // In three dimensions: a road may pass under another stretch of itself.
    for (int i = 0; i < n; ++i) {
        const float d = glm::length(pathPoint(i) - p);
        if (d < best) {
            best = d;
            current_ = i;
        }
    }
    // Passing close to the nearest one already: aim at the next.
    const glm::vec3 ahead = pathPoint(current_) - p;
    if (best < reachRadius || glm::dot(flat(ahead), flat(transform().forward())) < 0) {
        lastPassed_ = current_;
        current_ = loop ? (current_ + 1) % n : std::min(current_ + 1, n - 1);
    }
}

void AIDriver::resetToLastWaypoint() {
    CarController* car = car_.get(*this);
    if (!car || count() == 0) return;
    int from = lastPassed_ >= 0 ? lastPassed_ : (current_ + count() - 1) % count();
    // Never back onto a loop or corkscrew: to the road before it.
    for (int k = 0; k < count() && invertsAt(from); ++k) from = (from + count() - 1) % count();
    const glm::vec3 a = pathPoint(from), b = pathPoint(from + 1);
    const glm::vec2 d = flat(b - a);
    const float heading = glm::length(d) > 1e-3f ? glm::degrees(std::atan2(d.x, d.y)) : 0.0f;
    car->resetTo(a + glm::vec3(0, 1.0f, 0), quatFromEuler(glm::vec3(0, heading, 0)));
    current_ = loop ? (from + 1) % count() : std::min(from + 1, count() - 1);
    stuckFor_ = reverseFor_ = flippedFor_ = 0;
    ++resets_;
}

/*
 * One step: hold still when the game holds the car or the path is over; pass the current
 * waypoint when the car reached it or crossed the line there; steer at a point `lookAhead`
 * metres down the path; choose a speed for the corner, ramps and bends ahead; then recover
 * (a reset when flipped, fallen, lost or crawling; backing out when stuck) before the controls
 * are written.
 */
void AIDriver::fixedUpdate() {
    CarController* car = car_.get(*this);
    if (!car || count() == 0) return;
    if (holdIfStopped(*car)) return;
    refreshPathIfStale();
    const Transform& t = transform();
    const glm::vec3 pos = t.position();
    // The leg the car is on as the step begins: the speed below is chosen for it even when the
    // car passes its waypoint in this step.
    const glm::vec3 target = pathPoint(current_);
    const glm::vec3 prev = pathPoint(current_ - 1);
    if (!passWaypoint(pos, prev, target)) return;

    const glm::vec3 local = t.inverseTransformDirection(lookAheadPoint(pos) - pos);
    const float bearing = glm::degrees(std::atan2(local.x, local.z));  // + right
    const float lock = std::max(car->maxSteerAngle, 1.0f);
    // In the air the wheels go straight: landing on turned wheels at speed throws the car
    // sideways, and over.
    float steer = car->airborne() ? 0.0f : std::clamp(bearing / lock, -1.0f, 1.0f);

    const float wanted = targetSpeed(*car, pos, prev, target, bearing);
    const float v = car->speed();
    float throttle = std::clamp((wanted - v) * 0.5f, -1.0f, 1.0f);
    float brake = 0;
    if (throttle < 0) {
        brake = std::min(-throttle, 1.0f);
        throttle = 0;
    }

    if (resetIfLost(*car, pos, throttle)) return;
    backOutIfStuck(throttle, brake, steer, v);
    car->throttle = throttle;
    car->brake = brake;
    car->steer = steer;
    car->handbrake = 0;
}

bool AIDriver::holdIfStopped(CarController& car) {
    Rigidbody* rb = car.body();
    if (rb && rb->isKinematic()) {
        // Held (countdown, pause): no driving and no recovery until released.
        car.throttle = car.brake = car.steer = 0;
        car.handbrake = 1;
        stuckFor_ = reverseFor_ = flippedFor_ = 0;
        return true;
    }
    if (finished_) {
        car.throttle = car.steer = 0;
        car.brake = 1;
        return true;
    }
    return false;
}

// Passed the current waypoint: inside its radius, or beyond the line across the path there.
// False when that was the last waypoint of an open path.
bool AIDriver::passWaypoint(const glm::vec3& pos, const glm::vec3& prev, const glm::vec3& target) {
    const int n = count();
    // On a loop the way on goes over the car's head: measure there in three dimensions.
    const bool solid = invertsAt(current_);
    const glm::vec3 leg =
        solid ? target - prev : glm::vec3(target.x - prev.x, 0, target.z - prev.z);
    const glm::vec3 off = solid ? pos - target : glm::vec3(pos.x - target.x, 0, pos.z - target.z);
    const bool crossed = glm::length(leg) > 1e-3f && glm::dot(off, glm::normalize(leg)) > 0 &&
                         glm::length(off) < 3 * reachRadius;
    if (glm::length(off) < reachRadius || crossed) {
        lastPassed_ = current_;
        ++passed_;
        sinceProgress_ = 0;
        if (current_ == n - 1) {
            if (loop) {
                ++laps_;
            } else {
                finished_ = true;
                return false;
            }
        }
        current_ = (current_ + 1) % n;
    }
    return true;
}

// A point `lookAhead` metres down the path from the current waypoint's leg.
glm::vec3 AIDriver::lookAheadPoint(const glm::vec3& pos) const {
    const int n = count();
    glm::vec3 aim = pathPoint(current_);
    auto length = [&](int i, const glm::vec3& d) {
        return invertsAt(i) ? glm::length(d) : glm::length(flat(d));
    };
    float left = lookAhead - length(current_, aim - pos);
    int i = current_;
    while (left > 0 && (loop || i < n - 1)) {
        const glm::vec3 a = pathPoint(i), b = pathPoint(i + 1);
        const float len = length(invertsAt(i) ? i : i + 1, b - a);
        if (len < 1e-3f) break;
        if (len >= left) {
            aim = a + (b - a) * (left / len);
            break;
        }
        aim = b;
        left -= len;
        ++i;
        if (i - current_ > n) break;
    }
    return aim;
}

// Slow before sharp turns and before ramps, and when far off the line.
float AIDriver::targetSpeed(const CarController& car, const glm::vec3& pos, const glm::vec3& prev,
                            const glm::vec3& target, float bearing) const {
    const int n = count();
    const glm::vec3 next = pathPoint(current_ + 1);
    const float turn = (loop || current_ < n - 1) ? turnAngle(prev, target, next) : 0.0f;
    float wanted = cruiseSpeed + (cornerSpeed - cruiseSpeed) * std::clamp(turn / 90.0f, 0.0f, 1.0f);
    const float distToTarget = glm::length(flat(target - pos));
    // Far from the corner: cruise; near it (braking distance): corner speed.
    const float brakeZone = std::max(15.0f, car.speed() * 1.5f);
    if (distToTarget > brakeZone) wanted = std::max(wanted, cruiseSpeed * 0.999f);
    if (target.y - prev.y > jumpHeightDelta || next.y - target.y > jumpHeightDelta)
        wanted = std::min(wanted, jumpSpeed);
    // A waypoint may carry the speed its stretch wants (a ramp to clear, a bank to hold).
    if (GameObject* w = waypoints[std::size_t(current_)].get())
        if (const auto* piece = w->getComponent<WaypointSpeed>(); piece && piece->speed > 0)
            wanted = piece->speed;
    wanted = limitForBendsAhead(wanted, distToTarget);
    // A big bearing error means we are off the line: slow down to turn in.
    if (std::abs(bearing) > 45) wanted = std::min(wanted, cornerSpeed);
    return wanted;
}

// Long bends are made of many small turns between close waypoints: limit the speed by the
// path's curvature ahead, leaving room to brake down to it.
float AIDriver::limitForBendsAhead(float wanted, float distToTarget) const {
    const int n = count();
    float along = distToTarget;
    for (int k = 0; k < 12; ++k) {
        const int i = current_ + k;
        if (!loop && i + 1 >= n) break;
        const glm::vec3 a = pathPoint(i - 1), b = pathPoint(i), c = pathPoint(i + 1);
        // A loop doubles back seen from above, but its speed is the piece's own.
        if (invertsAt(i) || invertsAt(i + 1)) {
            along += glm::length(c - b);
            continue;
        }
        const float seg = glm::length(flat(c - b));
        if (seg < 0.1f) continue;
        const float curvature = glm::radians(turnAngle(a, b, c)) / seg;
        if (curvature > 1e-4f) {
            const float vmax = std::sqrt(cornerGrip / curvature);
            wanted = std::min(wanted, std::sqrt(vmax * vmax + 2.0f * brakeDecel * along));
        }
        along += seg;
    }
    return wanted;
}

// Puts the car back on the last passed waypoint when it is flipped, has fallen, has passed no
// waypoint for a long time or crawls with the throttle open. True when it did.
bool AIDriver::resetIfLost(const CarController& car, const glm::vec3& pos, float throttle) {
    const float dt = float(engine().fixedDeltaTime());
    const bool upsideDown =
        transform().up().y < 0.3f && !invertsAt(current_) && !invertsAt(current_ - 1);
    flippedFor_ = upsideDown ? flippedFor_ + dt : 0;
    const float lowest = lowestPoint();
    sinceProgress_ += dt;
    // Crawling with the throttle open (scraping along a rail, half up a bank) is as good as
    // stuck, even when it creeps past a waypoint now and then.
    const float v0 = car.speed();
    crawlFor_ =
        (throttle > 0.3f && std::abs(v0) < 3.0f && reverseFor_ <= 0) ? crawlFor_ + dt : 0.0f;
    if (flippedFor_ > flippedTime || pos.y < lowest - fallDepth || sinceProgress_ > lostTime ||
        crawlFor_ > lostTime * 0.6f) {
        if (deferResets) {
            // Asked for; the driver goes on trying until the reset comes.
            resetWanted_ = true;
            return false;
        }
        resetToLastWaypoint();
        sinceProgress_ = crawlFor_ = 0;
        return true;
    }
    return false;
}

// Backs out when the car has stood still with the throttle open: the wheels turned the other
// way, so the nose swings towards the target; head-on into something, each side in turn.
void AIDriver::backOutIfStuck(float& throttle, float& brake, float& steer, float speed) {
    const float dt = float(engine().fixedDeltaTime());
    if (reverseFor_ > 0) {
        reverseFor_ -= dt;
        throttle = -1;
        brake = 0;
        steer = reverseSteer_;
    } else if (throttle > 0.3f && std::abs(speed) < 1.0f) {
        stuckFor_ += dt;
        if (stuckFor_ > stuckTime) {
            stuckFor_ = 0;
            reverseFor_ = reverseTime;
            reverseSteer_ = std::abs(steer) > 0.2f ? (steer > 0 ? -1.0f : 1.0f)
                                                   : (reversals_ % 2 ? 1.0f : -1.0f);
            ++reversals_;
        }
    } else {
        stuckFor_ = 0;
    }
}

void AIDriver::describe(ClassInfo<AIDriver>& c) {
    c.field("waypoints", &AIDriver::waypoints)
        .field("loop", &AIDriver::loop)
        .field("lookAhead", &AIDriver::lookAhead)
        .field("reachRadius", &AIDriver::reachRadius)
        .field("cruiseSpeed", &AIDriver::cruiseSpeed)
        .field("cornerSpeed", &AIDriver::cornerSpeed)
        .field("jumpSpeed", &AIDriver::jumpSpeed)
        .field("jumpHeightDelta", &AIDriver::jumpHeightDelta)
        .field("stuckTime", &AIDriver::stuckTime)
        .field("reverseTime", &AIDriver::reverseTime)
        .field("fallDepth", &AIDriver::fallDepth)
        .field("flippedTime", &AIDriver::flippedTime)
        .field("lostTime", &AIDriver::lostTime)
        .field("cornerGrip", &AIDriver::cornerGrip)
        .field("brakeDecel", &AIDriver::brakeDecel);
}

}  // namespace qv
