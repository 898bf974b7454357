// RaceGhost — scene type "RaceGhost".
// The best run of the level as a see-through car racing along with the player: its poses were
// kept every few physics steps of that run and are played back by the steps of this one, from
// the same level start. It has no collider and no body, so nothing can touch it. The level
// controller makes one at the start when the player's settings ask for it and a best run of
// this course data exists.
#pragma once
#include <string>
#include <vector>

#include "level/replay/replay_file.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;

class RaceGhost : public Behaviour {
public:
    static constexpr float kOpacity = 0.38f;
    // The player's car: the ghost fades as it comes close, so it never hides the car driven.
    Ref<GameObject> player;

    // Reads the track and builds the see-through car; false (and nothing shown) when the file
    // is missing, unreadable or of other course data.
    bool load(const std::string& path, std::uint64_t dataHash);
    const GhostTrack& track() const { return track_; }

    void lateUpdate() override;
    static void describe(ClassInfo<RaceGhost>&) {}

private:
    void buildLook();
    void fadeNearPlayer();
    GhostTrack track_;
    std::vector<Ref<class MeshRenderer>> parts_;
};

}  // namespace qv
