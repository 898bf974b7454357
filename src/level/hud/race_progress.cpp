/*
 * Converts a world position into a distance along the road by finding the nearest path sample,
 * then refining between samples. reset() must come first, since it supplies the path and the
 * per-car memory that track() reads and updates; until then track() returns 0.
 */
#include "level/hud/race_progress.h"

#include <algorithm>

#include "level/course/course_path.h"

namespace qv {

namespace {
constexpr int kWindow = 25;          // samples either side of the last one (50 m at 2 m spacing)
constexpr float kLostDistance = 12;  // metres off the centre line: look along the whole road
}  // namespace

void RaceProgress::reset(const CoursePath* path, float finish, int cars) {
    path_ = path;
    // A finish of 0 or less means the end of the path; without a path, 1 keeps fraction() from
    // dividing by zero.
    finish_ = finish > 0 ? finish : (path ? path->length() : 1);
    last_.assign(std::size_t(std::max(cars, 0)), -1);
}

float RaceProgress::track(int index, const glm::vec3& p) {
    if (!path_ || path_->samples().empty() || index < 0 || index >= int(last_.size())) return 0;
    const auto& s = path_->samples();
    int& last = last_[std::size_t(index)];
    int best = -1;
    float bestD = 1e30f;
    if (last >= 0) {
        const int lo = std::max(0, last - kWindow),
                  hi = std::min(int(s.size()) - 1, last + kWindow);
        for (int i = lo; i <= hi; ++i) {
            // Height is ignored and distances stay squared, which is why the limit below is
            // squared too.
            const glm::vec2 d(s[std::size_t(i)].centre.x - p.x, s[std::size_t(i)].centre.z - p.z);
            const float dd = glm::dot(d, d);
            if (dd < bestD) bestD = dd, best = i;
        }
    }
    // Also taken on a car's first look, when no window was searched; otherwise the whole-road
    // result replaces the window's only if it is nearer.
    if (best < 0 || bestD > kLostDistance * kLostDistance) {
        float d = 0;
        const int anywhere = path_->nearest(p, &d);
        if (best < 0 || d * d < bestD) best = anywhere;
    }
    last = best;
    // Between samples: project onto the stretch ahead of the nearest one.
    const PathSample& a = s[std::size_t(best)];
    glm::vec2 ahead(a.forward.x, a.forward.z);
    const float len = glm::length(ahead);
    ahead = len > 1e-6f ? ahead / len : glm::vec2(0);
    // Negative when the car is behind the sample: 0.5 m behind one at 40 m gives 39.5 m.
    const float along = glm::dot(glm::vec2(p.x - a.centre.x, p.z - a.centre.z), ahead);
    return std::clamp(a.s + along, 0.0f, path_->length());
}

float RaceProgress::fraction(float distance) const {
    return std::clamp(distance / finish_, 0.0f, 1.0f);
}

// Ties favour the player: at 120 m against 130, 120 and 90 the place is 2.
int racePosition(float player, const std::vector<float>& opponents) {
    return 1 + int(std::count_if(opponents.begin(), opponents.end(),
                                 [player](float d) { return d > player; }));
}

}  // namespace qv
