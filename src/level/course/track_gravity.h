#pragma once
// The own gravity of a course's loops and corkscrews: each fixed step, every car on one of the
// tracks is given the track's pull towards its surface (StuntTrack::pullOn) for that frame of
// the track. It reads only the cars' poses, so a run played twice pulls the same way.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

class GameObject;
class StuntTrack;

class TrackGravity : public Behaviour {
public:
    // The tracks live in the course builder, which outlives this component on the same course.
    void setTracks(const std::vector<StuntTrack>* tracks) { tracks_ = tracks; }
    std::vector<Ref<GameObject>> cars;

    void fixedUpdate() override;
    // The track under a position and its frame there, or false.
    bool trackUnder(const glm::vec3& p, const StuntTrack** track = nullptr,
                    int* frame = nullptr) const;
    // Car steps spent on a track since the start, for tests and dumps.
    int pulledSteps() const { return pulled_; }

private:
    const std::vector<StuntTrack>* tracks_ = nullptr;
    int pulled_ = 0;
};

}  // namespace qv
