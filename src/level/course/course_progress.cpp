/*
 * Follows a car along its course by keeping the index of the nearest path sample from one fixed
 * step to the next. fixedUpdate() refreshes that index, the distance and the offset together, and
 * the other methods only read them. Without a course or samples, the last values stay.
 */
#include "level/course/course_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "level/course/course_builder.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"

namespace qv {

float CourseProgress::fraction() const {
    const float finish = course_ ? course_->finishDistance() : 0.0f;
    return finish > 0 ? std::clamp(distance_ / finish, 0.0f, 1.0f) : 0.0f;
}

// Ties share a place, because only cars strictly further along count: distances 300, 250 and 250
// give 1, 2 and 2. Null entries are skipped.
int CourseProgress::place(const CourseProgress& car,
                          const std::vector<const CourseProgress*>& cars) {
    int ahead = 0;
    for (const CourseProgress* other : cars)
        if (other && other != &car && other->distance() > car.distance()) ++ahead;
    return ahead + 1;
}

void CourseProgress::fixedUpdate() {
    if (!course_) return;
    const std::vector<PathSample>& samples = course_->path().samples();
    if (samples.empty()) return;
    const glm::vec3 p = transform().position();
    // Squared distance in plan, which is enough for comparing; the 40 m limit below is squared to
    // match.
    auto flat = [&](int i) {
        const glm::vec3 d = samples[std::size_t(i)].centre - p;
        return d.x * d.x + d.z * d.z;
    };
    int best = 0;
    // -1 means no sample has been found yet, so the first step searches the whole path.
    if (sample_ < 0) {
        best = course_->path().nearest(p);
    } else {
        // Resets and respawns move a car back; a jump moves it ahead quickly, not far.
        const int n = int(samples.size());
        const int from = std::max(0, sample_ - 60), to = std::min(n - 1, sample_ + 60);
        best = sample_;
        for (int i = from; i <= to; ++i)
            if (flat(i) < flat(best)) best = i;
        // Far from every sample of the window (a long reset): look along the whole course.
        if (flat(best) > 40.0f * 40.0f) best = course_->path().nearest(p);
    }
    sample_ = best;
    // This is the sample's own distance, not interpolated, so progress advances in steps of the
    // path's spacing.
    distance_ = samples[std::size_t(best)].s;
    offset_ = std::sqrt(flat(best));
}

std::string CourseProgress::dumpState() const {
    // Doubled braces print as single ones:
    // {"progress":{"distance":120.50,"fraction":0.2410,"offset":1.30}}.
    return fmt::format(R"({{"progress":{{"distance":{:.2f},"fraction":{:.4f},"offset":{:.2f}}}}})",
                       distance_, fraction(), offset_);
}

void CourseProgress::describe(ClassInfo<CourseProgress>&) {}

}  // namespace qv
