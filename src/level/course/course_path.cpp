/*
 * Turns control points into an evenly spaced list of road samples and answers questions about the
 * road by distance s along it. build() stores the feature lists first, because featureHeight(),
 * inGap() and bankAt() read them while it fills samples_; afterwards at() blends between
 * neighbouring samples and nearest() goes back from a world point to an index. Distance is
 * measured in plan (x and z), so climbs and ramps do not lengthen it.
 */
#include "level/course/course_path.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

glm::vec3 catmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                     const glm::vec3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// Smoothstep: clamps t to 0..1 and has zero slope at both ends, so raises and tilts start and stop
// without a crease.
float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

// Halves the range 1 to 60 m/s forty times, which works because reach() grows with speed. If even
// 60 m/s falls short, the result stays at 60.
float gapClearingSpeed(const CourseKicker& k, float past) {
    constexpr float g = 9.81f;
    // The ramp rises as height * t * t, so its slope at the lip is twice the average. A 3 m lip on
    // 14 m gives atan(6 / 14), about 23 degrees.
    const float angle = std::atan(2.0f * k.height / std::max(k.length, 0.1f));  // at the lip
    const float drop = k.height - k.landing;  // from the lip down to where it lands
    const float want = k.gap + past;
    auto reach = [&](float v) {
        const float up = v * std::sin(angle);
        // Flight time is the later root of the fall equation; clamping drop at 0 keeps the square
        // root real.
        const float t = (up + std::sqrt(up * up + 2.0f * g * std::max(drop, 0.0f))) / g;
        return v * std::cos(angle) * t;
    };
    float lo = 1.0f, hi = 60.0f;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        (reach(mid) < want ? lo : hi) = mid;
    }
    return hi;
}

// Contributions add up, so a kicker standing on a raised section gets both heights.
float CoursePath::featureHeight(float s) const {
    float h = 0;
    for (const auto& r : raises_) {
        if (s >= r.from - r.slope && s <= r.to + r.slope) {
            // The lower of the two ramps wins. For a raise from 100 to 200 with slope 40, s = 80
            // gives up = 0.5 and down = 1, so half the height.
            const float up = smooth((s - (r.from - r.slope)) / std::max(1.0f, r.slope));
            const float down = smooth(((r.to + r.slope) - s) / std::max(1.0f, r.slope));
            h += r.height * std::min(up, down);
        }
    }
    for (const auto& k : kickers_) {
        if (s >= k.s && s <= k.s + k.length) {
            // A curved lip: gentle at the foot, steepest at the top, so cars are thrown up.
            const float t = (s - k.s) / std::max(0.1f, k.length);
            // Nothing is added past the lip, so the height drops there at once. Halfway along, the
            // ramp has only a quarter of its height.
            h += k.height * t * t;
        }
        // The landing ramp falls from its top at the far side of the gap back to the road.
        if (k.landing > 0 && s >= k.gapEnd() && s <= k.end())
            h += k.landing * (1.0f - smooth((s - k.gapEnd()) / std::max(1.0f, k.landingLength)));
    }
    return h;
}

float CoursePath::bankAt(float s) const {
    for (const auto& b : banks_)
        if (s >= b.from && s <= b.to) {
            // The ease is capped at half the bank's length so that both ends fit: a 20 m bank with
            // ease 20 uses 10 and reaches its full angle only in the middle. The floor of 1 avoids
            // dividing by zero.
            const float ease = std::max(1.0f, std::min(b.ease, (b.to - b.from) * 0.5f));
            const float k = std::min(smooth((s - b.from) / ease), smooth((b.to - s) / ease));
            return glm::radians(b.angle) * k;
        }
    return 0.0f;
}

// `radius` is written only when s lies in a half-pipe, so callers should set it beforehand or
// check for a result above 0. The first matching stretch wins.
float CoursePath::halfPipeAt(float s, float* radius) const {
    for (const auto& h : halfPipes_)
        if (s >= h.from && s <= h.to) {
            if (radius) *radius = h.radius;
            return std::min(smooth((s - h.from) / 12.0f), smooth((h.to - s) / 12.0f));
        }
    return 0.0f;
}

// Pillars begin halfway up each approach slope. The pointer leads into raises_, so do not keep it
// across another build().
const CourseRaise* CoursePath::pillarsAt(float s) const {
    for (const auto& r : raises_)
        if (r.pillars && s >= r.from - r.slope * 0.5f && s <= r.to + r.slope * 0.5f) return &r;
    return nullptr;
}

bool CoursePath::inGap(float s) const {
    // Both comparisons are strict: the lip and the far edge themselves still count as road.
    for (const auto& k : kickers_)
        if (k.gap > 0 && s > k.s + k.length && s < k.s + k.length + k.gap) return true;
    return false;
}

void CoursePath::build(const std::vector<glm::vec3>& points, float spacing, float width,
                       const std::vector<CourseKicker>& kickers,
                       const std::vector<CourseRaise>& raises,
                       const std::vector<CourseBank>& banks,
                       const std::vector<CourseHalfPipe>& halfPipes) {
    halfPipes_ = halfPipes;
    kickers_ = kickers;
    raises_ = raises;
    banks_ = banks;
    samples_.clear();
    // Too few points leave samples_ empty, and at() then returns a default sample.
    if (points.size() < 2) return;
    // Dense curve first, then resampled at equal spacing along its horizontal length.
    std::vector<glm::vec3> dense;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The end points are repeated as their own neighbours, since the curve needs four points
        // for each span.
        const glm::vec3 p0 = points[i == 0 ? 0 : i - 1], p1 = points[i], p2 = points[i + 1],
                        p3 = points[std::min(i + 2, n - 1)];
        const int steps = std::max(4, int(glm::length(p2 - p1) / 0.5f));
        for (int k = 0; k < steps; ++k) dense.push_back(catmullRom(p0, p1, p2, p3, float(k) / steps));
    }
    dense.push_back(points.back());

    std::vector<float> acc(dense.size(), 0.0f);
    for (std::size_t i = 1; i < dense.size(); ++i) {
        const glm::vec2 d(dense[i].x - dense[i - 1].x, dense[i].z - dense[i - 1].z);
        acc[i] = acc[i - 1] + glm::length(d);
    }
    const float total = acc.back();
    std::size_t j = 0;
    // `spacing` must be above 0 or this never ends. The small tolerance keeps a last sample that
    // rounding would push past the end; otherwise the path may stop up to one spacing short of the
    // last point.
    for (float s = 0; s <= total + 1e-3f; s += spacing) {
        while (j + 1 < dense.size() && acc[j + 1] < s) ++j;
        const std::size_t k = std::min(j + 1, dense.size() - 1);
        const float seg = acc[k] - acc[j];
        const float t = seg > 1e-6f ? (s - acc[j]) / seg : 0.0f;
        PathSample p;
        p.s = s;
        p.centre = glm::mix(dense[j], dense[k], t);
        p.width = width;
        samples_.push_back(p);
    }
    // Heights must be complete before the next loop, which takes directions from the samples on
    // both sides.
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        PathSample& p = samples_[i];
        p.centre.y += featureHeight(p.s);
        p.gap = inGap(p.s);
    }
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        const PathSample& a = samples_[i == 0 ? 0 : i - 1];
        const PathSample& b = samples_[std::min(i + 1, samples_.size() - 1)];
        glm::vec3 f = b.centre - a.centre;
        glm::vec3 flat(f.x, 0, f.z);
        // Neighbours that coincide in plan give no heading, and normalizing a zero vector would
        // yield NaN.
        if (glm::dot(flat, flat) < 1e-8f) flat = glm::vec3(0, 0, 1);
        flat = glm::normalize(flat);
        samples_[i].forward = glm::dot(f, f) > 1e-8f ? glm::normalize(f) : flat;
        // Left-handed, y up: right = up x forward.
        samples_[i].right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), flat));
        const float bank = bankAt(samples_[i].s);
        // A positive bank lowers the right side: at 30 degrees, across is 0.87 of right and 0.5
        // downwards.
        samples_[i].across = samples_[i].right * std::cos(bank) - glm::vec3(0, std::sin(bank), 0);
    }
}

PathSample CoursePath::at(float s) const {
    if (samples_.empty()) return {};
    if (s <= 0) return samples_.front();
    if (s >= samples_.back().s) return samples_.back();
    const float spacing = samples_.size() > 1 ? samples_[1].s - samples_[0].s : 1.0f;
    // Equal spacing allows a direct index instead of a search. The early returns above guarantee
    // at least two samples here.
    const std::size_t i = std::min(samples_.size() - 2, std::size_t(s / spacing));
    const PathSample& a = samples_[i];
    const PathSample& b = samples_[i + 1];
    const float t = std::clamp((s - a.s) / std::max(1e-6f, b.s - a.s), 0.0f, 1.0f);
    PathSample p = a;
    p.s = s;
    p.centre = glm::mix(a.centre, b.centre, t);
    p.forward = glm::normalize(glm::mix(a.forward, b.forward, t));
    p.right = glm::normalize(glm::mix(a.right, b.right, t));
    p.across = glm::normalize(glm::mix(a.across, b.across, t));
    // Worked out afresh from s, because a gap's edge can fall between two samples.
    p.gap = inGap(s);
    return p;
}

// Scans every sample and ignores height. With no samples it returns -1 and a huge distance, so
// check the index first.
int CoursePath::nearest(const glm::vec3& p, float* horizontalDistance) const {
    int best = -1;
    float bestD = 1e30f;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        const glm::vec2 d(samples_[i].centre.x - p.x, samples_[i].centre.z - p.z);
        const float dd = glm::dot(d, d);
        if (dd < bestD) {
            bestD = dd;
            best = int(i);
        }
    }
    if (horizontalDistance) *horizontalDistance = std::sqrt(bestD);
    return best;
}

}  // namespace qv
