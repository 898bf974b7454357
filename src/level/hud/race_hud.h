// RaceHud — scene type "RaceHud".
// The race at a glance on the HUD: the driven car's speed in km/h, its place among the cars of
// the race ("2/5"), a progress bar with a marker for every car, and a note while time runs slow.
// It finds the course (and through it the cars) once when it starts; without a course it shows
// the speed alone.
#pragma once
#include <string>
#include <vector>

#include "level/hud/race_progress.h"
#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;
class CourseBuilder;
class GameObject;
class RectTransform;
class Text;

// "87 km/h": whole km/h, the sign dropped (reversing reads as a speed too).
std::string formatSpeed(float metresPerSecond);
// "2/5"
std::string formatPosition(int place, int cars);

class RaceHud : public Behaviour {
public:
    Ref<Text> speedText;
    Ref<Text> positionText;
    Ref<RectTransform> progressFill;          // its right anchor follows the player
    std::vector<Ref<RectTransform>> markers;  // the player's first, then one per opponent
    Ref<GameObject> slowNote;                 // shown while 0 < time scale < 1

    void start() override;
    void update() override;
    static void describe(ClassInfo<RaceHud>& c);

    int place() const { return place_; }
    float playerProgress() const { return playerFraction_; }

private:
    GameObject* drivenCar();

    CourseBuilder* course_ = nullptr;
    GameObject* player_ = nullptr;
    RaceProgress progress_;
    int place_ = 1;
    float playerFraction_ = 0;
};

}  // namespace qv
