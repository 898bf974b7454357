#pragma once
// Gives a car object its look and handling from the car catalogue: builds the body, cabin and
// wheels from procedural parts as children, and sets the car controller and rigid body from the
// car's numbers, and the effects a driving car throws up. List it before the CarController on the
// object, so the controller is built from the car's own wheel layout.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "level/course/car_effects.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace qv {

template <class T>
class ClassInfo;
class CarController;
class EngineSound;
class GameObject;

class CarBody : public Behaviour {
public:
    std::string style = "hatchback";
    glm::vec4 paint{0};  // the catalogue's paint when alpha is 0
    bool applyHandling = true;

    void awake() override;
    // Tells the car's EngineSound, when it has one, how the car is moving this frame.
    void update() override;
    void lateUpdate() override;
    static void describe(ClassInfo<CarBody>& c);

    const CarEffects* effects() const { return effects_.get(); }

    // What the player's pads feel: a landing after this long in the air, a knock that loses
    // this much speed in a frame (m/s).
    static constexpr float kRumbleAirTime = 0.4f;
    static constexpr float kRumbleImpact = 3.0f;

private:
    CarMotion readMotion(CarController& car);
    void feel(const CarMotion& m);

    std::vector<GameObject*> wheels_;
    std::unique_ptr<CarEffects> effects_;
    glm::vec3 lastVelocity_{0}, lastPosition_{0};
    bool lastGrounded_ = true;
    float airborne_ = 0;  // scaled seconds since the wheels left the ground
    bool built_ = false;
    SiblingComponent<CarController> car_;
    SiblingComponent<EngineSound> sound_;
};

}  // namespace qv
