// CarRecovery — scene type "CarRecovery".
// Puts the player's car back on the road: at once on the reset key (R, a gamepad's Y), and by
// itself after a few seconds upside down, wedged against the side of the road or out in the
// field. The car goes to the last checkpoint it passed, or before it has passed one to the
// nearest point of the course's centre line (never past the finish, never over a gap), facing
// along the road, at rest. The stunt counter gains nothing from it.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace qv {

template <class T>
class ClassInfo;
class CarController;
class CourseBuilder;
class GameObject;

class CarRecovery : public Behaviour {
public:
    float troubleSeconds = 2.5f;  // upside down, wedged or off the road this long: reset
    float fieldMargin = 3.0f;     // metres beyond the road's edge that count as off the road
    float finishMargin = 30.0f;   // a reset never lands closer than this to the finish

    void setCourse(const CourseBuilder* c) { course_ = c; }
    // Cars a reset must not land on (it steps back along the road until clear of them).
    std::vector<Ref<GameObject>> others;
    int resets() const { return resets_; }
    float troubleFor() const { return troubleFor_; }
    // Where a reset from `position` puts the car (false without a course).
    bool resetPose(const glm::vec3& position, glm::vec3& outPosition, glm::quat& outRotation) const;
    void resetNow();
    // The reset key as a replay presses it: taken in this frame's update, as the key would be.
    void pressReset() { resetPressed_ = true; }

    void update() override;
    void lateUpdate() override;
    void onDisable() override;
    static void describe(ClassInfo<CarRecovery>& c);

private:
    bool inTrouble(const CarController& car) const;
    bool underTheRoad() const;

    const CourseBuilder* course_ = nullptr;
    float troubleFor_ = 0;
    int resets_ = 0;
    // The stunt counter as it stood at the reset, held until the car is back on its wheels.
    int heldScore_ = -1;
    bool resetPressed_ = false;
    float holdFor_ = 0;
};

}  // namespace qv
