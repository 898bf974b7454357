#pragma once
// How far each car of a race has come along the course's centre line, and the player's place.
// Each car is followed from where it was last: a search near its last sample, so a road that
// passes close to itself (a hairpin, a bridge over an earlier stretch) never jumps a car ahead;
// a car that turns up far from there (put back after a fall) is found again along the whole road.
#include <glm/glm.hpp>
#include <vector>

namespace qv {

class CoursePath;

class RaceProgress {
public:
    // `finish` is the distance along the path where the race ends.
    void reset(const CoursePath* path, float finish, int cars);
    // Distance along the path of car `index` now at `position`, in metres from the start.
    float track(int index, const glm::vec3& position);
    // 0 at the start, 1 at the finish.
    float fraction(float distance) const;
    float finish() const { return finish_; }

private:
    const CoursePath* path_ = nullptr;
    float finish_ = 1;
    std::vector<int> last_;  // nearest sample of each car, -1 before its first look
};

// The player's place, 1 for the lead: one more than the opponents strictly ahead.
int racePosition(float player, const std::vector<float>& opponents);

}  // namespace qv
