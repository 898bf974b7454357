#include "level/course/stunt_track.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "level/course/course_mesh.h"
#include "level/course/course_path.h"
#include "platform/render/mesh.h"

namespace qv {

namespace {

constexpr float kGravity = 9.81f;
// Share of the bend's load on the car that the track takes off.
constexpr float kBendRelief = 0.8f;
// Share of the pull along the track that the track takes off: a car still slows as it climbs
// and speeds up coming down, but a clean run is not stalled at the top.
constexpr float kAlongRelief = 0.5f;
// The surface sits this far above the road where the two meet, so they never fight for depth.
constexpr float kLift = 0.03f;
constexpr float kKerbHeight = 0.7f;

float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The share of a corkscrew's roll done at u (0..1) along it: the rate of roll eases in over
// the first `ease` of the length, holds, and eases out over the last. A steady middle keeps
// the peak rate, and with it the twist of the surface under a car's length, low.
float rollShare(float u, float ease) {
    auto ramp = [ease](float x) {  // the roll done over x (< ease) of an easing end
        const float t = x / ease;
        return ease * (t * t * t - 0.5f * t * t * t * t);
    };
    const float total = 1.0f - ease;
    u = std::clamp(u, 0.0f, 1.0f);
    if (u < ease) return ramp(u) / total;
    if (u > 1.0f - ease) return 1.0f - ramp(1.0f - u) / total;
    return (0.5f * ease + (u - ease)) / total;
}

glm::quat headingOf(const glm::vec3& forward) {
    return glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0, 1, 0));
}

}  // namespace

StuntTrack StuntTrack::loop(const CoursePath& path, const CourseLoop& l, float roadWidth) {
    StuntTrack t;
    t.kind_ = Kind::Loop;
    t.radius_ = l.radius;
    t.speed_ = l.speed > 0 ? l.speed : 21.0f;
    t.width_ = std::clamp(roadWidth * 0.42f, 5.0f, 7.0f);
    // The way out passes beside the way in, a metre clear of it.
    const float shift = t.width_ + 1.0f;
    t.entryLateral_ = -shift * 0.5f;
    t.exitLateral_ = shift * 0.5f;
    // The bend tightens over the first metres from the road to a circle of `radius` and opens
    // out again before the way out (as a real loop's entry does), so the load comes on over a
    // car's length and a low nose does not dig into the foot. The way out then lands `ramp`
    // metres beyond the way in.
    const float ramp = 0.7f * l.radius;
    const float total = glm::two_pi<float>() * l.radius + ramp;
    const int n = std::max(48, int(total / 0.6f));
    const int sub = 8;
    float heading = 0, ahead = 0, up = 0;
    t.footFrom_ = t.footTo_ = l.s;
    for (int i = 0; i <= n; ++i) {
        if (i > 0)
            for (int k = 0; k < sub; ++k) {
                const float ds = total / float(n * sub);
                const float along =
                    (float(i - 1) + (float(k) + 0.5f) / float(sub)) * total / float(n);
                heading += ds / l.radius * std::min({1.0f, along / ramp, (total - along) / ramp});
                ahead += std::cos(heading) * ds;
                up += std::sin(heading) * ds;
            }
        const PathSample base = path.at(l.s + ahead);
        TrackFrame f;
        f.centre = base.centre +
                   base.right * (t.entryLateral_ + shift * smooth(float(i) / float(n))) +
                   glm::vec3(0, up + kLift, 0);
        t.frames_.push_back(f);
        t.footFrom_ = std::min(t.footFrom_, l.s + ahead);
        t.footTo_ = std::max(t.footTo_, l.s + ahead);
    }
    t.entryS_ = l.s;
    t.exitS_ = l.s + ahead;
    t.frames_.back().centre.y = path.at(t.exitS_).centre.y + kLift;
    t.finishFrames(path.at(l.s).right);
    return t;
}

StuntTrack StuntTrack::corkscrew(const CoursePath& path, const CourseCorkscrew& c,
                                 float roadWidth) {
    StuntTrack t;
    t.kind_ = Kind::Corkscrew;
    t.radius_ = c.radius;
    t.speed_ = c.speed > 0 ? c.speed : 20.0f;
    t.width_ = roadWidth;
    t.entryS_ = t.footFrom_ = c.s;
    t.exitS_ = t.footTo_ = c.s + c.length;
    // Under a metre of centre line a frame where the roll is quickest.
    const int n =
        std::max(48, int(std::hypot(c.length, glm::two_pi<float>() * c.radius * 1.25f) * 1.2f));
    for (int i = 0; i <= n; ++i) {
        const float u = float(i) / float(n);
        // The roll eases in and out, so the way in and out runs straight along the road.
        const float a = glm::two_pi<float>() * rollShare(u, 0.2f);
        const PathSample base = path.at(c.s + c.length * u);
        TrackFrame f;
        f.centre = base.centre + base.right * (c.radius * std::sin(a)) +
                   glm::vec3(0, c.radius * (1 - std::cos(a)), 0);
        f.up = glm::normalize(-base.right * std::sin(a) + glm::vec3(0, std::cos(a), 0));
        f.centre += f.up * kLift;
        // Flat where it meets the road, curved as the cylinder itself within 15% of either end:
        // its edges then never dip below the road as it tilts.
        f.curve = smooth(std::min(u, 1 - u) / 0.15f) / c.radius;
        t.frames_.push_back(f);
    }
    t.finishFrames(glm::vec3(0));
    return t;
}

// Forward from the neighbouring frames, then across and up square to it: a loop keeps its
// across along `acrossHint` (the road's right), a corkscrew keeps the up it was given.
void StuntTrack::finishFrames(const glm::vec3& acrossHint) {
    const std::size_t n = frames_.size();
    for (std::size_t i = 0; i < n; ++i) {
        TrackFrame& f = frames_[i];
        const glm::vec3 d = frames_[std::min(i + 1, n - 1)].centre - frames_[i ? i - 1 : 0].centre;
        f.forward = glm::normalize(d);
        if (glm::dot(acrossHint, acrossHint) > 0) {
            f.across = glm::normalize(acrossHint - glm::dot(acrossHint, f.forward) * f.forward);
        } else {
            f.across = glm::normalize(glm::cross(f.up, f.forward));
        }
        f.up = glm::normalize(glm::cross(f.forward, f.across));
        f.along = i ? frames_[i - 1].along + glm::length(f.centre - frames_[i - 1].centre) : 0.0f;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const TrackFrame &a = frames_[i ? i - 1 : 0], &b = frames_[std::min(i + 1, n - 1)];
        const float ds = b.along - a.along;
        frames_[i].bend = ds > 1e-4f ? glm::dot(b.forward - a.forward, frames_[i].up) / ds : 0.0f;
        frames_[i].upRate = ds > 1e-4f ? (b.up - a.up) / ds : glm::vec3(0);
    }
    lo_ = glm::vec3(1e30f);
    hi_ = glm::vec3(-1e30f);
    for (const TrackFrame& f : frames_) {
        lo_ = glm::min(lo_, f.centre);
        hi_ = glm::max(hi_, f.centre);
    }
    const glm::vec3 grow(width_ + 4.0f);
    lo_ -= grow;
    hi_ += grow;
}

glm::vec3 StuntTrack::surfacePoint(std::size_t i, float offset) const {
    const TrackFrame& f = frames_[i];
    if (f.curve < 1e-4f) return f.centre + f.across * offset;
    const float a = f.curve * offset;
    return f.centre + f.across * (std::sin(a) / f.curve) + f.up * ((1 - std::cos(a)) / f.curve);
}

int StuntTrack::frameUnder(const glm::vec3& p, float reach) const {
    if (glm::any(glm::lessThan(p, lo_)) || glm::any(glm::greaterThan(p, hi_))) return -1;
    int best = -1;
    float bestD = 1e30f;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const glm::vec3 d = p - frames_[i].centre;
        const float dd = glm::dot(d, d);
        if (dd < bestD) bestD = dd, best = int(i);
    }
    const TrackFrame& f = frames_[std::size_t(best)];
    const glm::vec3 d = p - f.centre;
    // Before the first frame or past the last the car is still, or again, on the road.
    const float beyond = 0.5f;  // metres, half a frame
    if ((best == 0 && glm::dot(d, f.forward) < -beyond) ||
        (best == int(frames_.size()) - 1 && glm::dot(d, f.forward) > beyond))
        return -1;
    const float across = glm::dot(d, f.across);
    if (std::abs(across) > width_ * 0.5f + 1.0f) return -1;
    // Height over the surface beneath, which curves up towards the edges of a corkscrew.
    const float a = f.curve * across;
    const float rise = f.curve > 1e-4f ? (1 - std::cos(a)) / f.curve : 0.0f;
    const float height = glm::dot(d, f.up) - rise;
    return height > -1.0f && height < reach ? best : -1;
}

glm::vec3 StuntTrack::pullOn(std::size_t i, const glm::vec3& velocity) const {
    const TrackFrame& f = frames_[i];
    const glm::vec3 n = f.up;
    const glm::vec3 world(0, -kGravity, 0);
    // The world presses kGravity * n.y onto the surface; make it a full kGravity.
    const glm::vec3 press = -kGravity * (1 - n.y) * n;
    const glm::vec3 alongWorld = world - glm::dot(world, n) * n;
    // The load of the bend the car is taking: how fast the surface's normal turns under it
    // as it moves, along the track (the loop's bend, the corkscrew's roll) and across (a
    // corkscrew's curved cross-section), whichever way the car is heading over it.
    const float along = glm::dot(velocity, f.forward), across = glm::dot(velocity, f.across);
    const glm::vec3 turn = along * f.upRate - across * f.curve * f.across;
    const float load = -glm::dot(turn, along * f.forward + across * f.across);
    const glm::vec3 bendRelief = kBendRelief * std::max(load, 0.0f) * n;
    return press - kAlongRelief * alongWorld + bendRelief;
}

float StuntTrack::kerbHeight(std::size_t i) const {
    // The kerbs rise from nothing where the track meets the road, so a car off the line rides
    // over their ends instead of hitting them.
    const float along = frames_[i].along;
    return kKerbHeight * std::min(smooth(along / 14.0f), smooth((length() - along) / 14.0f));
}

void StuntTrack::addMeshes(const Meshes& m, std::size_t from, std::size_t to) const {
    const int k = facets();
    // The deck's underside is seen only from afar and outside: half as many facets.
    const int under = std::max(1, k / 2);
    const float half = width_ * 0.5f;
    for (std::size_t i = from; i < to && i + 1 < frames_.size(); ++i) {
        const TrackFrame &a = frames_[i], &b = frames_[i + 1];
        const glm::vec3 up = glm::normalize(a.up + b.up);
        for (int j = 0; j < k; ++j) {
            const float o0 = -half + width_ * float(j) / float(k);
            const float o1 = -half + width_ * float(j + 1) / float(k);
            const glm::vec3 p0 = surfacePoint(i, o0), p1 = surfacePoint(i, o1);
            const glm::vec3 q0 = surfacePoint(i + 1, o0), q1 = surfacePoint(i + 1, o1);
            // Mapped as the road is, across its width once and along it by distance, so the
            // edge lines run along the edges and the centre line stays dashed (each facet's
            // own 0..1 drew an edge line on every facet, and the dashes restarted every frame).
            const float u0 = float(j) / float(k), u1 = float(j + 1) / float(k);
            const float v0 = a.along / width_, v1 = b.along / width_;
            m.surface->addTriangle(p0, p1, q1, {u0, v0}, {u1, v0}, {u1, v1}, up);
            m.surface->addTriangle(p0, q1, q0, {u0, v0}, {u1, v1}, {u0, v1}, up);
        }
        const glm::vec3 da = -a.up * 0.35f, db = -b.up * 0.35f;
        for (int j = 0; j < under; ++j) {
            const float o0 = -half + width_ * float(j) / float(under);
            const float o1 = -half + width_ * float(j + 1) / float(under);
            m.frame->addQuad(surfacePoint(i, o0) + da, surfacePoint(i + 1, o0) + db,
                             surfacePoint(i + 1, o1) + db, surfacePoint(i, o1) + da, -up);
        }
        // Kerbs on both edges, red and white in 3 m blocks; the deck's edges below them.
        Mesh* kerb = int(a.along / 3.0f) % 2 ? m.kerbWhite : m.kerbRed;
        const float ha = kerbHeight(i), hb = kerbHeight(i + 1);
        for (int side = -1; side <= 1; side += 2) {
            const glm::vec3 ea = surfacePoint(i, float(side) * half);
            const glm::vec3 eb = surfacePoint(i + 1, float(side) * half);
            const glm::vec3 out = a.across * float(side);
            if (ha > 0.01f || hb > 0.01f) {
                kerb->addQuad(ea, eb, eb + b.up * hb, ea + a.up * ha, -out);
                kerb->addQuad(eb, ea, ea + a.up * ha, eb + b.up * hb, out);
            }
            m.frame->addQuad(ea, ea - a.up * 0.35f, eb - b.up * 0.35f, eb, out);
        }
    }
}

void StuntTrack::addGantries(Mesh& m, const CoursePath& path, float roadWidth) const {
    // A pair of posts beside the road with a beam over the top.
    auto gantry = [&](float s, float height) {
        const PathSample at = path.at(s);
        const float side = std::max(roadWidth * 0.5f, radius_) + 1.5f;
        const glm::quat turn = headingOf(at.forward);
        for (int k2 = -1; k2 <= 1; k2 += 2) {
            const glm::vec3 foot = at.centre + at.right * (float(k2) * side);
            meshgen::addBox(m, foot + glm::vec3(0, height * 0.5f - 0.5f, 0),
                            {0.9f, height + 1.0f, 0.9f}, turn);
        }
        meshgen::addBox(m, at.centre + glm::vec3(0, height, 0), {side * 2.0f + 0.9f, 0.8f, 0.9f},
                        turn);
    };
    if (kind_ == Kind::Loop) {
        gantry(entryS_, radius_ * 2.0f + 0.9f);
    } else {
        for (float u : {0.3f, 0.5f, 0.7f})
            gantry(entryS_ + (exitS_ - entryS_) * u, radius_ * 2 + 1);
    }
}

void StuntTrack::addCollider(std::vector<glm::vec3>& vertices,
                             std::vector<std::uint32_t>& indices) const {
    auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        const auto base = std::uint32_t(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    const int k = facets();
    const float half = width_ * 0.5f;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
        for (int j = 0; j < k; ++j) {
            const float o0 = -half + width_ * float(j) / float(k);
            const float o1 = -half + width_ * float(j + 1) / float(k);
            quad(surfacePoint(i, o0), surfacePoint(i, o1), surfacePoint(i + 1, o1),
                 surfacePoint(i + 1, o0));
        }
        const float ha = kerbHeight(i), hb = kerbHeight(i + 1);
        if (ha < 0.01f && hb < 0.01f) continue;
        for (int side = -1; side <= 1; side += 2) {
            const glm::vec3 ea = surfacePoint(i, float(side) * half);
            const glm::vec3 eb = surfacePoint(i + 1, float(side) * half);
            quad(ea, eb, eb + frames_[i + 1].up * hb, ea + frames_[i].up * ha);
        }
    }
}

}  // namespace qv
