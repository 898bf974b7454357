#pragma once
// The plain test car shared by the vehicle tests: a 1200 kg box body with a car controller.
#include <string>

#include "platform/physics/fixture.h"
#include "platform/vehicle/car_controller.h"

namespace qv::test {

struct CarFixture : PhysicsFixture {
    GameObject* car(const std::string& name, glm::vec3 pos, float headingDeg = 0) {
        GameObject* o = engine.createObject(name);
        o->transform().setPosition(pos);
        o->transform().setEulerAngles({0, headingDeg, 0});
        o->addComponent<Rigidbody>()->mass = 1200;
        auto* body = o->addComponent<BoxCollider>();
        body->size = {1.8f, 0.8f, 4.2f};
        body->center = {0, 0.6f, 0};
        o->addComponent<CarController>();
        return o;
    }
};

}  // namespace qv::test
