// What the offscreen GL renderer draws, checked on small pictures with tolerances.
#include <gtest/gtest.h>

#include "platform/core/transform.h"
#include "platform/render/mesh_renderer.h"
#include "render_fixture.h"

namespace qv::test {
namespace {

using SceneRender = RenderFixture;

TEST_F(SceneRender, SkyAtTopMatchesTheSkyModel) {
    RenderSettings::setSkybox(plainSky("t_sky_blue", {0.1f, 0.2f, 0.8f, 1}, {0.8f, 0.85f, 0.9f, 1}));
    GameObject* cam = addCamera("cam", {0, 2, 0}, {0, 0, 0});
    const Image img = frame("sky");
    // Top row centre looks up by half the field of view.
    const float half = glm::radians(cam->getComponent<Camera>()->fieldOfView * 0.5f);
    const glm::vec3 expected =
        skyColorAt(RenderSettings::activeSky(), {0, std::sin(half), std::cos(half)});
    EXPECT_LT(colorDistance(meanColor(img, 70, 0, 90, 2), expected), 0.04f);
    // Below the horizon the sky shows its ground colour, darker than the horizon.
    const glm::vec3 bottom = meanColor(img, 70, 86, 90, 90);
    EXPECT_LT(colorDistance(bottom, skyColorAt(RenderSettings::activeSky(),
                                               {0, -std::sin(half), std::cos(half)})),
              0.04f);
}

TEST_F(SceneRender, ChangingTheSkyMaterialChangesTheTopColour) {
    RenderSettings::setSkybox(plainSky("t_sky_day", {0.1f, 0.3f, 0.9f, 1}, {0.7f, 0.8f, 0.9f, 1}));
    addCamera("cam", {0, 2, 0}, {0, 0, 0});
    const glm::vec3 before = meanColor(frame("day"), 0, 0, kWidth, 4);
    RenderSettings::setSkybox(plainSky("t_sky_dusk", {0.8f, 0.3f, 0.1f, 1}, {0.9f, 0.6f, 0.3f, 1}));
    const glm::vec3 after = meanColor(frame("dusk"), 0, 0, kWidth, 4);
    EXPECT_GT(before.b, before.r + 0.2f);
    EXPECT_GT(after.r, after.b + 0.2f);
}

TEST_F(SceneRender, BoxSeenFromOutsideOnEverySide) {
    RenderSettings::setSkybox(plainSky("t_sky_box", {0.1f, 0.2f, 0.8f, 1}, {0.8f, 0.85f, 0.9f, 1}));
    GameObject* box = engine->createObject("box");
    box->addComponent<MeshFilter>()->size = glm::vec3(2);
    box->addComponent<MeshRenderer>()->color = {1, 0, 0, 1};
    GameObject* cam = addCamera("cam", {0, 0, -6}, {0, 0, 0});
    // Culling must keep outward faces: from every side, the box centre is red.
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        const glm::vec3 dir(std::sin(glm::radians(yaw)), 0, std::cos(glm::radians(yaw)));
        cam->transform().setPosition(-dir * 6.0f);
        cam->transform().lookAt({0, 0, 0});
        const glm::vec3 c = meanColor(frame("yaw" + std::to_string(int(yaw))), 76, 41, 84, 49);
        EXPECT_GT(c.r, c.g + 0.12f) << "yaw " << yaw;
        EXPECT_GT(c.r, c.b + 0.12f) << "yaw " << yaw;
    }
    // From inside, the faces turn their backs: only the sky shows.
    cam->transform().setPosition({0, 0, 0});
    cam->transform().setEulerAngles({0, 30, 0});
    const glm::vec3 inside = meanColor(frame("inside"), 0, 0, kWidth, kHeight);
    EXPECT_GT(inside.b, inside.r) << "back faces were drawn";
}

}  // namespace
}  // namespace qv::test
