/*
 * Turns the positions of the driven car and its opponents into distances along the course each
 * frame, and from those sets the place text, the bar and the markers. start() hands the course
 * path to progress_ and sizes it for one player plus the opponents. Slot 0 belongs to the player
 * and slot i + 1 to opponent i, and update() relies on that same numbering for both tracking and
 * markers.
 */
#include "level/hud/race_hud.h"

#include <fmt/format.h>

#include <cmath>

#include "level/course/course_builder.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/reflection.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/vehicle/car_controller.h"

namespace qv {

// Multiplying by 3.6 turns m/s into km/h before rounding: -24.2 m/s gives 87.12 and reads "87
// km/h".
std::string formatSpeed(float metresPerSecond) {
    return fmt::format("{} km/h", int(std::lround(std::abs(metresPerSecond) * 3.6f)));
}

std::string formatPosition(int place, int cars) {
    return fmt::format("{}/{}", place, cars);
}

void RaceHud::describe(ClassInfo<RaceHud>& c) {
    c.field("speedText", &RaceHud::speedText)
        .field("positionText", &RaceHud::positionText)
        .field("progressFill", &RaceHud::progressFill)
        .field("markers", &RaceHud::markers)
        .field("slowNote", &RaceHud::slowNote);
}

void RaceHud::start() {
    course_ = engine().findObjectOfType<CourseBuilder>();
    if (course_ && course_->built())
        progress_.reset(&course_->path(), course_->finishDistance(),
                        1 + int(course_->opponents.size()));
    const bool racing = course_ && course_->built();
    if (positionText && !racing) positionText->setText("");
    // Marker 0 is the player's, so with four opponents markers 0 to 4 stay on and later ones are
    // hidden; without a built course all are hidden.
    for (std::size_t i = 0; i < markers.size(); ++i)
        if (markers[i])
            markers[i]->gameObject().setActive(racing &&
                                               i <= (course_ ? course_->opponents.size() : 0));
}

// The level controller activates the chosen car after the scene starts; follow whichever of the
// course's player cars is active.
GameObject* RaceHud::drivenCar() {
    // The cached car is kept until it goes inactive; then the list is searched again and the first
    // active car in it wins.
    if (player_ && player_->activeInHierarchy()) return player_;
    player_ = nullptr;
    if (!course_) return nullptr;
    for (const auto& car : course_->playerCars)
        if (car && car->activeInHierarchy()) return player_ = car.get();
    return nullptr;
}

void RaceHud::update() {
    if (slowNote) {
        const double scale = engine().timeScale();
        slowNote->setActive(scale > 0 && scale < 0.999);
    }
    GameObject* car = drivenCar();
    if (!car) return;
    if (speedText) {
        float speed = 0;
        // The controller's own speed is preferred; a car with only a body shows the length of its
        // velocity, and one with neither shows 0.
        if (auto* controller = car->getComponent<CarController>())
            speed = controller->speed();
        else if (auto* body = car->getComponent<Rigidbody>())
            speed = glm::length(body->velocity());
        speedText->setText(formatSpeed(speed));
    }
    if (!course_ || !course_->built()) return;
    const float mine = progress_.track(0, car->transform().position());
    std::vector<float> others;
    for (std::size_t i = 0; i < course_->opponents.size(); ++i) {
        GameObject* ai = course_->opponents[i].get();
        // An empty entry is left out of the place and the car total, but the later opponents keep
        // their slots, so their tracking history stays their own.
        if (!ai) continue;
        const float d = progress_.track(int(i) + 1, ai->transform().position());
        others.push_back(d);
        if (i + 1 < markers.size() && markers[i + 1]) {
            const float f = progress_.fraction(d);
            // Both anchors take the same x, so the marker moves as a point; the bar moves its
            // right anchor alone and so stretches.
            markers[i + 1]->anchorMin.x = markers[i + 1]->anchorMax.x = f;
        }
    }
    place_ = racePosition(mine, others);
    playerFraction_ = progress_.fraction(mine);
    if (positionText) positionText->setText(formatPosition(place_, 1 + int(others.size())));
    if (progressFill) progressFill->anchorMax.x = playerFraction_;
    if (!markers.empty() && markers[0])
        markers[0]->anchorMin.x = markers[0]->anchorMax.x = playerFraction_;
}

}  // namespace qv
