// Pictures of the eight courses and the six cars, rendered offscreen and written under the
// build folder (course_images/) for a person to look at; the checks catch a course that renders
// without its road or its sky.
#include <gtest/gtest.h>

#include <filesystem>

#include "game_data/car_catalog.h"
#include "level/course/car_body.h"
#include "level/course/course_builder.h"
#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/sky.h"
#include "platform/scene/scene_manager.h"
#include "platform/vehicle/car_controller.h"
#include "register_all.h"

namespace qv {
namespace {

// Renders courses and cars offscreen through the real engine and renderer, saves each picture, and
// samples pixels of the same frame for a few coarse colour checks. Each course case gets a new
// engine from the test class, builds its course, puts a car and a camera on the path, runs some
// frames and reads the image back. The car line-up repeats that setup with an engine of its own.
// Both skip when no OpenGL context can be made.
struct Shot {
    int course;
    const char* theme;
    const char* sky;
};

class CourseRender : public ::testing::TestWithParam<Shot> {
protected:
    void SetUp() override {
        registerAllTypes();
        Assets::setRoot(QV_SOURCE_ASSETS);
        std::string err;
        auto backend = makeOffscreenBackend({640, 360}, err);
        // A skip in SetUp also keeps the test body from running, so the body can use engine and
        // renderer without null checks.
        if (!backend) GTEST_SKIP() << "no OpenGL context can be made here: " << err;
        EngineConfig cfg;
        cfg.dataDir = std::string(QV_BUILD_DIR) + "/course_images";
        engine = std::make_unique<Engine>(std::move(cfg));
        installPhysics(*engine);
        renderer = engine->addSystem(std::make_unique<Renderer>(*engine, std::move(backend)));
    }
    std::unique_ptr<Engine> engine;
    // Borrowed from the engine, which owns the renderer as one of its systems; valid only while
    // engine lives.
    Renderer* renderer = nullptr;
};

TEST_P(CourseRender, ShowsRoadUnderSky) {
    const Shot shot = GetParam();
    std::string err;
    RenderSettings::setSkybox(Assets::load<SkyMaterial>(shot.sky, err));
    GameObject* o = engine->createObject("Builder");
    // Kept inactive until course and theme are set, because activation has to build the course
    // from them: built() is checked with no frame run in between.
    o->setActive(false);
    auto* b = o->addComponent<CourseBuilder>();
    b->course = "course" + std::to_string(shot.course);
    b->theme = shot.theme;
    o->setActive(true);
    ASSERT_TRUE(b->built());
    // A car on the grid, seen from behind as the chase camera would.
    GameObject* car = engine->createObject("Car");
    car->setActive(false);
    // Car numbers run from 1 to 6, so the courses cycle through them: course 5 gets car 6, course
    // 6 gets car 1 and course 8 gets car 3.
    car->addComponent<CarBody>()->style = carSpec(1 + shot.course % 6)->style;
    car->addComponent<Rigidbody>();
    car->addComponent<BoxCollider>();
    car->addComponent<CarController>();
    const PathSample p = b->path().at(60.0f);
    car->transform().setPosition(p.centre + glm::vec3(0, 0.5f, 0));
    // Yaw that turns the car's +z along the path: a forward of +z gives 0 and +x gives 90 degrees.
    // The path's slope is ignored, so the car starts level.
    car->transform().setRotation(glm::angleAxis(std::atan2(p.forward.x, p.forward.z), glm::vec3(0, 1, 0)));
    car->setActive(true);
    GameObject* cam = engine->createObject("Camera");
    cam->addComponent<Camera>()->farClip = 1500;
    // Placed once, from the car's starting pose; the camera is not a child of the car and does not
    // follow it while it settles.
    cam->transform().setPosition(car->transform().position() - p.forward * 9.0f + glm::vec3(0, 3.5f, 0));
    cam->transform().lookAt(car->transform().position() + p.forward * 30.0f);
    engine->runFrames(40);  // the car settles on its wheels
    FrameImage img;
    ASSERT_TRUE(renderer->readFrame(img));
    // The theme is part of the name because courses repeat: course 7 gives both course7_desert.png
    // and course7_grass.png.
    const std::string name = "course" + std::to_string(shot.course) + "_" + shot.theme + ".png";
    ASSERT_TRUE(captureScreenshot(*engine, name, err)) << err;
    // Top rows: sky, brighter than the asphalt in the lower middle, which is grey, not green.
    glm::vec3 top(0), road(0);
    // One row near the top, every fourth pixel: 160 samples at a width of 640, the same number the
    // sum is divided by.
    for (int x = 0; x < img.width; x += 4) top += glm::vec3(img.at(x, 4));
    top /= float(img.width / 4);
    int n = 0;
    // Left of the car, in the near lane (the car itself sits in the middle).
    for (int y = img.height * 85 / 100; y < img.height * 97 / 100; y += 2)
        for (int x = img.width * 26 / 100; x < img.width * 38 / 100; x += 2, ++n)
            road += glm::vec3(img.at(x, y));
    // At 640 by 360 the patch covers rows 306 to 348 and columns 166 to 242 in steps of 2, so n is
    // 22 * 39 = 858.
    road /= float(n);
    EXPECT_GT(top.x + top.y + top.z, road.x + road.y + road.z);
    // Grey has nearly equal red and green. An average of (0.40, 0.42) passes, while a grassy
    // (0.30, 0.50) differs by 0.20 and fails.
    EXPECT_LT(std::abs(road.g - road.r), 0.12f) << "the ground ahead of the car is not asphalt";
}

// The first eight entries show each course once; the other five repeat some courses under another
// theme or sky.
INSTANTIATE_TEST_SUITE_P(
    Courses, CourseRender,
    ::testing::Values(Shot{1, "grass", "meadowsskybox"}, Shot{2, "grass", "meadowsskybox"},
                      Shot{3, "city", "groundskybox1"}, Shot{4, "city", "groundskybox1"},
                      Shot{5, "mountain", "mountainskybox"}, Shot{6, "mountain", "mountainskybox"},
                      Shot{7, "desert", "desertskybox"}, Shot{8, "desert", "desertskybox"},
                      Shot{6, "snow", "snowskybox1"}, Shot{3, "desert", "desertskybox1"},
                      Shot{2, "snow", "snowskybox2"}, Shot{7, "grass", "rainyskybox"},
                      Shot{5, "city", "treeskybox"}),
    [](const auto& info) {
        // Test names must be unique and made of letters, digits and underscores, so a new entry
        // needs a new pair of course and theme, and a theme without spaces or dashes.
        return "course" + std::to_string(info.param.course) + "_" + info.param.theme;
    });

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The six cars side by side on a plain floor, for a person to judge their shapes.
TEST(CarRender, SixCarsLookDifferent) {
    registerAllTypes();
    Assets::setRoot(QV_SOURCE_ASSETS);
    std::string err;
    auto backend = makeOffscreenBackend({960, 360}, err);
    if (!backend) GTEST_SKIP() << "no OpenGL context can be made here: " << err;
    EngineConfig cfg;
    cfg.dataDir = std::string(QV_BUILD_DIR) + "/course_images";
    Engine engine(std::move(cfg));
    installPhysics(engine);
    auto* renderer = engine.addSystem(std::make_unique<Renderer>(engine, std::move(backend)));
    RenderSettings::setSkybox(Assets::load<SkyMaterial>("meadowsskybox", err));
    GameObject* floor = engine.createObject("Floor");
    floor->addComponent<MeshFilter>()->shape = "plane";
    floor->getComponent<MeshFilter>()->size = {80, 1, 80};
    floor->addComponent<MeshRenderer>()->sharedMaterial = Assets::load<Material>("course_concrete", err);
    for (int k = 1; k <= 6; ++k) {
        GameObject* car = engine.createObject(carSpec(k)->style);
        car->setActive(false);
        car->addComponent<CarBody>()->style = carSpec(k)->style;
        // Spaces the cars 3.6 m apart, centred on x = 0: car 1 stands at -9 and car 6 at +9.
        car->transform().setPosition({(k - 3.5f) * 3.6f, 0.5f, 0});
        car->transform().setEulerAngles({0, 35, 0});
        car->setActive(true);
    }
    GameObject* cam = engine.createObject("Camera");
    cam->addComponent<Camera>()->fieldOfView = 40;
    // Looking towards +z from here, x grows to the right in the picture, so car 1 is leftmost, as
    // the pixel search below expects.
    cam->transform().setPosition({0, 6, -16});
    cam->transform().lookAt({0, 0.8f, 0});
    engine.runFrames(2);
    FrameImage img;
    ASSERT_TRUE(renderer->readFrame(img));
    ASSERT_TRUE(captureScreenshot(engine, "six_cars.png", err)) << err;
    // Each car's paint shows around its own sixth of the picture (perspective pulls the outer
    // cars inwards).
    for (int k = 1; k <= 6; ++k) {
        const glm::vec3 paint(carSpec(k)->paint);
        bool found = false;
        // The search window is two sixths wide, centred on the car's own sixth: at a width of 960,
        // car 3 is sought in columns 240 to 560, around 400. One matching pixel ends both loops.
        for (int y = img.height / 3; y < img.height * 5 / 6 && !found; y += 2)
            for (int x = img.width * (2 * k - 3) / 12; x < img.width * (2 * k + 1) / 12 && !found; x += 2)
                found = glm::length(glm::vec3(img.at(x, y)) - paint) < 0.25f;
        EXPECT_TRUE(found) << "car " << k << " (" << carSpec(k)->style << ") not seen in its place";
    }
}

}  // namespace
}  // namespace qv
