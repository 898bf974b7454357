// Terrain drawing: the ground shows its first layer, a replaced layer list shows at once.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/transform.h"
#include "platform/physics/terrain.h"
#include "platform/render/texture.h"
#include "render_fixture.h"

namespace qv::test {
namespace {

using TerrainRender = RenderFixture;

// Draws a small wavy terrain and judges it by mean colours over strips of the frame and by the
// renderer's triangle count. putFlatTexture stores a one-colour texture under a name, addTerrain
// builds the ground, and the tests join the two by putting that name in textureLayers. Each test
// stores its textures before it draws the first frame.
void putFlatTexture(const std::string& name, const char* color) {
    std::string err;
    auto t = generateTexture(Json{{"generator", "checker"}, {"size", 4}, {"colors", {color}}}, name,
                             err);
    // A failed assertion leaves only this helper: nothing is stored under the name and the calling
    // test runs on.
    ASSERT_TRUE(t) << err;
    Assets::put<Texture>(name, t);
}

// Heights lie row by row, so sample (i, j) is at j * 33 + i: (2, 1) is element 35. The waves stay
// within -2 and 2.
Terrain* addTerrain(Engine& e) {
    GameObject* o = e.createObject("terrain");
    auto* t = o->addComponent<Terrain>();
    t->resolution = 33;
    t->size = {200, 1, 200};
    t->heights.assign(33 * 33, 0.0f);
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i)
            t->heights[j * 33 + i] = 2.0f * std::sin(i * 0.4f) * std::cos(j * 0.3f);
    // Half of the 200 extent on x and z, which centres the ground under the camera at x 0, z 0.
    o->transform().setPosition({-100, 0, -100});
    return t;
}

TEST_F(TerrainRender, GroundAtTheBottomSkyAtTheTopAndLayersReplaced) {
    RenderSettings::setSkybox(
        plainSky("t_sky_terrain", {0.1f, 0.2f, 0.8f, 1}, {0.6f, 0.7f, 0.9f, 1}));
    putFlatTexture("t_layer_green", "#20c020");
    putFlatTexture("t_layer_red", "#d02020");
    Terrain* t = addTerrain(*engine);
    t->textureLayers = {"t_layer_green"};
    t->heightmapPixelError = 200;
    addCamera("cam", {0, 8, 0}, {15, 0, 0});
    const FrameImage a = frame("green");
    const glm::vec3 top = meanColor(a, 0, 0, kWidth, 5), bottom = meanColor(a, 0, 80, kWidth, 90);
    EXPECT_GT(top.b, top.g) << "sky at the top";
    EXPECT_GT(bottom.g, bottom.r + 0.1f) << "green ground at the bottom";
    EXPECT_GT(renderer->stats().triangles, 0u);
    t->textureLayers = {"t_layer_red"};
    const glm::vec3 redBottom = meanColor(frame("red"), 0, 80, kWidth, 90);
    EXPECT_GT(redBottom.r, redBottom.g + 0.1f) << "the new layer list shows at once";
}

TEST_F(TerrainRender, LowerPixelErrorDrawsMoreTriangles) {
    putFlatTexture("t_layer_green", "#20c020");
    Terrain* t = addTerrain(*engine);
    t->textureLayers = {"t_layer_green"};
    addCamera("cam", {0, 8, 0}, {15, 0, 0});
    t->heightmapPixelError = 200;
    frame("coarse");
    const std::size_t coarse = renderer->stats().triangles;
    t->heightmapPixelError = 1;
    frame("fine");
    // A factor of two, so a difference of a few triangles doesn't pass.
    EXPECT_GT(renderer->stats().triangles, coarse * 2);
}

}  // namespace
}  // namespace qv::test
