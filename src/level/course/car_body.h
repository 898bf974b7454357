#pragma once
// Gives a car object its look and handling from the car catalogue: builds the body, cabin and
// wheels from procedural parts as children, and sets the car controller and rigid body from the
// car's numbers. List it before the CarController on the object, so the controller is built from
// the car's own wheel layout.
#include <string>
#include <vector>

#include <glm/glm.hpp>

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
    glm::vec4 paint{0};          // the catalogue's paint when alpha is 0
    bool applyHandling = true;

    void awake() override;
    // Tells the car's EngineSound, when it has one, how the car is moving this frame.
    void update() override;
    void lateUpdate() override;
    static void describe(ClassInfo<CarBody>& c);

private:
    std::vector<GameObject*> wheels_;
    bool built_ = false;
    SiblingComponent<CarController> car_;
    SiblingComponent<EngineSound> sound_;
};

}  // namespace qv
