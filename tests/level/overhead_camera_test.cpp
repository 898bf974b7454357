// The overhead view follows the driven car wherever it goes and keeps it in the picture.
#include "level/overhead_camera.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"
#include "register_all.h"

namespace qv {
namespace {

TEST(OverheadCamera, KeepsTheDrivenCarInTheMiddleOfThePictureAsItDrives) {
    registerAllTypes();
    Engine engine;
    GameObject* held = engine.createObject("heldCar");  // a car not being driven
    held->setTag("Player");
    held->setActive(false);
    GameObject* car = engine.createObject("car");
    car->setTag("Player");
    car->transform().setEulerAngles({0, 90, 0});
    GameObject* cam = engine.createObject("helicamera");
    cam->transform().setPosition({0, 110, 60});  // where the course left it, over the first jump
    auto* overhead = cam->addComponent<OverheadCamera>();
    // Drives a curve: along +x, turning steadily, 30 m/s.
    for (int frame = 0; frame < 600; ++frame) {
        Transform& t = car->transform();
        const float yaw = 90.0f + frame * 0.15f;
        t.setEulerAngles({0, yaw, 0});
        t.setPosition(t.position() + t.forward() * (30.0f / 60.0f));
        engine.frame();
        SCOPED_TRACE(frame);
        const glm::vec3 toCar = glm::normalize(t.position() - cam->transform().position());
        ASSERT_GT(glm::dot(toCar, cam->transform().forward()), 0.9999f)
            << "looking straight at the car";
        ASSERT_NEAR(cam->transform().position().y - t.position().y, overhead->height, 1e-3f);
        ASSERT_EQ(overhead->target.get(), car) << "the active car, never the held one";
    }
}

}  // namespace
}  // namespace qv
