/*
 * Finds the stunt track under each listed car at every fixed step, adds that track's pull to the
 * car's body and tells its controller that it is held. A car off the tracks, inactive or kinematic
 * is passed over.
 */
#include "level/course/track_gravity.h"

#include "platform/vehicle/car_controller.h"

#include "level/course/stunt_track.h"
#include "platform/core/game_object.h"
#include "platform/physics/rigidbody.h"

namespace qv {

bool TrackGravity::trackUnder(const glm::vec3& p, const StuntTrack** track, int* frame) const {
    if (!tracks_) return false;
    // Tracks are tried in list order and the first match wins, so one car never gets two pulls in
    // a step.
    for (const StuntTrack& t : *tracks_)
        if (const int i = t.frameUnder(p); i >= 0) {
            if (track) *track = &t;
            if (frame) *frame = i;
            return true;
        }
    return false;
}

void TrackGravity::fixedUpdate() {
    if (!tracks_ || tracks_->empty()) return;
    for (const Ref<GameObject>& ref : cars) {
        GameObject* car = ref.get();
        if (!car || !car->activeInHierarchy()) continue;
        auto* body = car->getComponent<Rigidbody>();
        if (!body || body->isKinematic()) continue;
        const StuntTrack* track = nullptr;
        int frame = -1;
        if (!trackUnder(car->transform().position(), &track, &frame)) continue;
        // Applied as an acceleration, so the pull does not depend on the car's mass.
        body->addForce(track->pullOn(std::size_t(frame), body->velocity()),
                       ForceMode::Acceleration);
        if (auto* controller = car->getComponent<CarController>()) controller->heldByTrack();
        ++pulled_;
    }
}

}  // namespace qv
