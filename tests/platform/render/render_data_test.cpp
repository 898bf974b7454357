// Render data without a GL context: assets, components, the global sky, screenshots headless,
// terrain level of detail, particles and the state dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/terrain.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_index.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/sky.h"
#include "platform/render/terrain_lod.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_loader.h"
#include "register_all.h"

namespace qv::test {
namespace {

// Each case gets its own engine, built here without a renderer; cases that need one add the null
// renderer themselves. The assets root is shared static state, so it is set before the engine is
// made, and cases elsewhere in this file that point it at another folder set it back when they
// end.
struct Headless : ::testing::Test {
    void SetUp() override {
        registerAllTypes();
        Assets::setRoot(QV_SOURCE_ASSETS);
        EngineConfig cfg;
        // One folder per test: ctest runs the cases in parallel processes.
        cfg.dataDir = std::string(QV_BUILD_DIR) + "/render_headless/" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Emptied before the engine exists: a screenshot left by an earlier run would make the
        // check that screenshot1.png is not there yet fail.
        std::filesystem::remove_all(cfg.dataDir);
        engine = std::make_unique<Engine>(std::move(cfg));
    }
    // Owned through a pointer so that a case can end the engine and start another halfway, as the
    // global sky case does.
    std::unique_ptr<Engine> engine;
};

TEST(TextureGenerator, EveryTextureAssetLoadsWithAFullMipChain) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    int count = 0;
    for (auto& f :
         std::filesystem::directory_iterator(std::string(QV_SOURCE_ASSETS) + "/textures")) {
        std::string err;
        const std::string name = f.path().stem().string();
        auto t = loadTextureAsset(name, err);
        // ASSERT leaves the test here on failure; the lines below read through the pointer.
        ASSERT_TRUE(t) << name << ": " << err;
        ++count;
        ASSERT_GE(t->mips.size(), 2u) << name;
        // Starts at 1, since a level is compared with the one before it. Widths halve and stop at
        // 1: 256 gives 128, 64 and so on down to 1, nine levels in all. The chain must also end at
        // 1 x 1, so a texture that stops halving early fails below.
        for (std::size_t l = 1; l < t->mips.size(); ++l)
            EXPECT_EQ(t->mips[l].width, std::max(1, t->mips[l - 1].width / 2)) << name;
        EXPECT_EQ(t->mips.back().width, 1) << name;
        EXPECT_EQ(t->mips.back().height, 1) << name;
    }
    EXPECT_GE(count, 7) << "grass, asphalt, city, rock, sand, snow, road and checker at least";
}

TEST(TextureGenerator, CheckerAlternatesAndTheLastMipIsTheMean) {
    std::string err;
    // Two checks over 8 pixels make each check 4 pixels wide, or 0.5 in UV. The samples at 0.1 and
    // 0.6 fall in neighbouring checks, 0.8 and 4.8 pixels in, far enough from an edge that
    // blending with the next pixel would not change the colour.
    auto t = generateTexture(Json{{"generator", "checker"},
                                  {"size", 8},
                                  {"checks", 2},
                                  {"colors", {"#000000", "#ffffff"}}},
                             "c", err);
    ASSERT_TRUE(t) << err;
    EXPECT_FLOAT_EQ(t->sample({0.1f, 0.1f}).r, 0.0f);
    EXPECT_FLOAT_EQ(t->sample({0.6f, 0.1f}).r, 1.0f);
    // (1.6, 1.1) less whole repeats is (0.6, 0.1), the white point sampled above.
    EXPECT_FLOAT_EQ(t->sample({1.6f, 1.1f}).r, 1.0f) << "wraps";
    // Half the pixels are 0 and half are 1, so the mean is 0.5.
    EXPECT_NEAR(t->average().r, 0.5f, 0.01f);
}

TEST(TextureGenerator, NoiseRepeatsWithoutASeam) {
    std::string err;
    auto t = generateTexture(
        Json{
            {"generator", "noise"}, {"size", 64}, {"cells", 4}, {"colors", {"#000000", "#ffffff"}}},
        "n", err);
    ASSERT_TRUE(t) << err;
    // Across the wrap the step is no bigger than between neighbours inside.
    float inside = 0, across = 0;
    for (int y = 0; y < 64; ++y) {
        // The largest step over the 64 rows is kept for both pairs of columns: 31 to 32 in the
        // middle of the picture, and 63 to 0 where it meets its own copy.
        inside = std::max(inside, std::abs(t->mips[0].pixel(31, y).r - t->mips[0].pixel(32, y).r));
        across = std::max(across, std::abs(t->mips[0].pixel(63, y).r - t->mips[0].pixel(0, y).r));
    }
    // The wrap is judged against the picture's own roughness, with a small allowance in case the
    // middle happens to be smooth: a largest inner step of 0.1 allows 0.17 across the wrap.
    EXPECT_LE(across, inside * 1.5f + 0.02f);
}

// A refusal has two duties here: no texture comes back, and the error tells the writer of the
// asset both which file and which field or value to look at.
TEST(TextureGenerator, BadParametersAreRefusedWithTheirName) {
    struct Case {
        Json params;
        // Text the error has to contain. The 4097 blocks case sits one past the limit, and the
        // 4096 accepted in the next test sits on it, so the two together pin the boundary.
        const char* mentions;
    } cases[] = {
        {{{"generator", "plasma"}}, "unknown generator"},
        {{{"size", 100}}, "power of two"},
        {{{"colors", Json::array()}}, "colors"},
        {{{"size", "big"}}, "size"},
        // Grids far finer than any texture: their cell arithmetic ran past an int.
        {{{"generator", "palette"}, {"size", 4}, {"checks", 100000}}, "checks is 100000"},
        {{{"generator", "checker"}, {"size", 4}, {"checks", 2147483647}}, "checks"},
        {{{"generator", "noise"}, {"size", 4}, {"cells", 1073741824}, {"octaves", 3}}, "cells"},
        {{{"generator", "tiles"}, {"size", 8}, {"blocks", 4097}}, "at most 4096"},
        {{{"generator", "road"}, {"size", 8}, {"dashes", 70000}}, "dashes"},
    };
    for (auto& c : cases) {
        // A fresh string for each case, so a message left by the previous one cannot satisfy the
        // searches below.
        std::string err;
        EXPECT_FALSE(generateTexture(c.params, "bad", err)) << c.params;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        // The parameters are handed over directly; the path in the message is made from the name
        // "bad" passed with them.
        EXPECT_NE(err.find("textures/bad.json"), std::string::npos) << err;
    }
}

TEST(TextureGenerator, GridsAsFineAsThePixelsOrFinerStillBuild) {
    std::string err;
    auto t = generateTexture(Json{{"generator", "checker"},
                                  {"size", 4},
                                  {"checks", 4},
                                  {"colors", {"#000000", "#ffffff"}}},
                             "fine", err);
    ASSERT_TRUE(t) << err;
    // With 4 checks on 4 pixels a check is one pixel, so neighbours along a row differ. The loop
    // ends at x = 2 because it also reads x + 1.
    for (int x = 0; x < 3; ++x) EXPECT_NE(t->mips[0].pixel(x, 0), t->mips[0].pixel(x + 1, 0)) << x;
    // Finer than the pixels (a small flat texture keeps the default 8 checks), up to the limit.
    for (const char* generator : {"checker", "palette", "noise", "tiles", "road"})
        EXPECT_TRUE(generateTexture(Json{{"generator", generator},
                                         {"size", 4},
                                         {"checks", 4096},
                                         {"cells", 4096},
                                         {"octaves", 8},
                                         {"blocks", 4096},
                                         {"dashes", 4096}},
                                    "finest", err))
            << generator << ": " << err;
}

// The course overviews the tools draw: read as drawn, top row first, with mips, and only from
// inside the assets folder.
TEST(RenderAssets, APictureUnderTheAssetsFolderLoadsTopRowFirst) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    std::string error;
    const auto t = loadTextureAsset("courses/course3_overview.png", error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width(), 256);
    EXPECT_EQ(t->height(), 256);
    EXPECT_EQ(t->mips.back().width, 1);
    // Downtown Dash starts (green) at the bottom of its overview and ends (white) at the top.
    const glm::vec4 start = t->mips[0].pixel(92, 240), finish = t->mips[0].pixel(128, 15);
    // Pixel row 0 is the top, so row 240 is near the bottom and row 15 near the top. They mirror
    // each other (255 - 240 = 15): a picture loaded upside down would swap the two rows and miss
    // the green start and the white finish.
    EXPECT_GT(start.g, start.r + 0.2f) << start.r << " " << start.g;
    EXPECT_GT(std::min({finish.r, finish.g, finish.b}), 0.9f);
    // This path climbs out and comes back into a folder named assets. The refusal has to be about
    // leaving the folder, whereas the missing file below stays inside and gets the ordinary read
    // error.
    EXPECT_FALSE(loadTextureAsset("../assets/courses/course3_overview.png", error));
    EXPECT_NE(error.find("may not leave"), std::string::npos) << error;
    EXPECT_FALSE(loadTextureAsset("courses/nothing.png", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// A 69-byte file whose header claims 8192 x 8192 pixels had the decoder reserve 256 MB for
// them before it found the pixels missing.
TEST(RenderAssets, APictureLargerThanTheGameUsesIsRefusedFromItsHeader) {
    Assets::setRoot(std::string(QV_TEST_FIXTURES) + "/assets");
    std::string error;
    // EXPECT carries on after a failure, so the line that puts the assets root back is still
    // reached. The claimed picture would need 8192 x 8192 x 4 bytes, which is 256 MB.
    EXPECT_FALSE(loadTextureAsset("pictures/claims_256mb.png", error));
    EXPECT_NE(error.find("8192 x 8192; at most 4096 x 4096"), std::string::npos) << error;
    Assets::setRoot(QV_SOURCE_ASSETS);
}

TEST(RenderAssets, SkiesAndMaterialsLoadAndBadNamesAreRefused) {
    registerAllTypes();
    Assets::setRoot(QV_SOURCE_ASSETS);
    for (const char* sky :
         {"meadowsskybox", "groundskybox1", "mountainskybox", "desertskybox", "snowskybox1",
          "desertskybox1", "snowskybox2", "treeskybox", "rainyskybox"}) {
        std::string err;
        auto s = loadSkyAsset(sky, err);
        ASSERT_TRUE(s) << sky << ": " << err;
        // Unit length is part of what the loader promises, whatever length the asset file gives.
        EXPECT_NEAR(glm::length(s->sunDirection), 1.0f, 1e-4f);
    }
    std::string err;
    auto road = Assets::load<Material>("road", err);
    ASSERT_TRUE(road) << err;
    EXPECT_TRUE(road->mainTexture);
    EXPECT_EQ(road->mainTextureScale, glm::vec2(1, 4));
    // Three ways to be wrong: a path that climbs out to a sky, an absolute path, and a plain name
    // with no asset behind it.
    for (const char* bad : {"../skies/meadowsskybox", "/etc/passwd", "no_such_material"}) {
        // Cleared because the check is only that some message was written; the one from the
        // previous name would pass it.
        err.clear();
        EXPECT_FALSE(loadMaterialAsset(bad, err)) << bad;
        EXPECT_FALSE(err.empty());
    }
}

// The sun's direction is read as a direction, whatever its length; one a float cannot square
// ([1e20, 0, 0]) once normalised to zero and every sky pixel came out NaN.
TEST(RenderAssets, SunDirectionsOfAnyLengthBecomeUnitOrAreRefusedAndSoIsNegativeFog) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side from overwriting each other's sky
    // file.
    const fs::path root = fs::temp_directory_path() / ("qv_sky_" + std::to_string(::getpid()));
    fs::create_directories(root / "skies");
    Assets::setRoot(root.string());
    struct Case {
        // Pasted into the JSON as it stands. In the second case each part fits a float, but the
        // length, about 4.2e38, does not, so dividing by a length worked out in floats would fail
        // there too.
        const char* direction;
        glm::vec3 expected;  // zero: refused
    } cases[] = {
        {"[1e20, 0, 0]", {1, 0, 0}},
        {"[0, -3e38, 3e38]", glm::normalize(glm::vec3(0, -1, 1))},
        {"[0.3, -1, 1]", glm::normalize(glm::vec3(0.3f, -1, 1))},
        {"[1e-3, 0, 0]", {1, 0, 0}},
        {"[0, 0, 0]", {0, 0, 0}},
        {"[1e-6, 0, 0]", {0, 0, 0}},
        {"[1e300, 0, 0]", {0, 0, 0}},  // infinity as a float
    };
    for (const Case& c : cases) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is loaded. Each case rewrites the same file and expects another result, so the
        // load has to read it afresh.
        std::ofstream(root / "skies" / "sun.json") << R"({"sunDirection": )" << c.direction << "}";
        std::string err;
        auto sky = loadSkyAsset("sun", err);
        // A zero vector cannot be a unit direction, so it serves as the mark for a refused case.
        // Between 1e-6, refused, and 1e-3, accepted, lies the length below which a direction
        // counts as none.
        if (c.expected == glm::vec3(0)) {
            EXPECT_FALSE(sky) << c.direction;
            EXPECT_NE(err.find("sunDirection"), std::string::npos) << err;
            continue;
        }
        ASSERT_TRUE(sky) << c.direction << ": " << err;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sky->sunDirection[k], c.expected[k], 1e-5f) << c.direction;
    }
    // Fog that would brighten with distance is refused the same way.
    for (const char* density : {"-0.01", "1e300"}) {
        // The file now holds the fog density and nothing else, so the refusal can come from no
        // other field. 1e300 is a valid JSON number but becomes infinity as a float.
        std::ofstream(root / "skies" / "sun.json") << R"({"fogDensity": )" << density << "}";
        std::string err;
        EXPECT_FALSE(loadSkyAsset("sun", err)) << density;
        EXPECT_NE(err.find("fogDensity"), std::string::npos) << err;
    }
    // The root is moved back first, so it does not point at a folder that has just been deleted.
    Assets::setRoot(QV_SOURCE_ASSETS);
    fs::remove_all(root);
}

TEST(RenderAssets, TheFiveTerrainTextureSetsLoadInOrder) {
    registerAllTypes();
    Assets::setRoot(QV_SOURCE_ASSETS);
    for (const char* set :
         {"GrassTextureForTerrain", "CityTextureForTerrain", "mountaintextureforTerrain",
          "DessertTextureForTerrain", "SnowTextureForTerrain"}) {
        std::string err;
        auto s = Assets::load<TextureSet>(set, err);
        ASSERT_TRUE(s) << set << ": " << err;
        EXPECT_GE(s->textures.size(), 2u) << set;
    }
    std::string err;
    // The order inside a set is checked through its first entry.
    EXPECT_EQ(Assets::load<TextureSet>("GrassTextureForTerrain", err)->textures.front(), "grass");
}

TEST(MaterialTest, OnlyMainTexOffsetIsKnown) {
    auto sink = std::make_shared<CaptureSink>();
    log::addSink(sink);
    Material m;
    m.setTextureOffset("_MainTex", {0.25f, 0.5f});
    EXPECT_EQ(m.getTextureOffset("_MainTex"), glm::vec2(0.25f, 0.5f));
    // An unknown property is ignored rather than stored: the main texture's offset stays as set
    // above, and an error naming the property goes to the log.
    m.setTextureOffset("_BumpMap", {1, 1});
    EXPECT_EQ(m.mainTextureOffset, glm::vec2(0.25f, 0.5f));
    const auto lines = sink->lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogLine& l) {
        return l.level == LogLevel::Error && l.text.find("'_BumpMap'") != std::string::npos;
    }));
    // Taken off again so that log lines from later tests in the same process do not reach it.
    log::removeSink(sink);
}

TEST_F(Headless, GlobalSkyIsPerEngineAndWorksWithoutARenderer) {
    std::string err;
    auto sky = Assets::load<SkyMaterial>("desertskybox", err);
    ASSERT_TRUE(sky) << err;
    RenderSettings::setSkybox(sky);
    EXPECT_EQ(RenderSettings::skybox().name(), "desertskybox");
    EXPECT_EQ(RenderSettings::activeSky().fogColor, sky->fogColor) << "fog follows the sky";
    // Ended before the next engine is made. Assigning the new one directly would build it while
    // the old one was still alive, since the right side is evaluated first.
    engine.reset();
    engine = std::make_unique<Engine>();
    // The local pointer still holds the sky, so an empty result here means the setting went with
    // its engine, not that the asset was freed.
    EXPECT_FALSE(RenderSettings::skybox()) << "a new run starts with the default sky";
}

TEST_F(Headless, DumpNamesTheSkyAndEachTerrainsLayers) {
    addNullRenderer(*engine);
    std::string err;
    RenderSettings::setSkybox(Assets::load<SkyMaterial>("snowskybox2", err));
    GameObject* o = engine->createObject("Terrain");
    auto* t = o->addComponent<Terrain>();
    t->textureLayers = {"snow", "ice"};
    // No frame has run, so the dump has to come from the settings and objects as they stand, not
    // from something drawn earlier.
    const auto dump = nlohmann::json::parse(engine->system<Renderer>()->dumpState());
    EXPECT_EQ(dump["render"]["sky"], "snowskybox2");
    EXPECT_EQ(dump["render"]["backend"], "null");
    // ASSERT, because the next line reads the first entry.
    ASSERT_EQ(dump["render"]["terrains"].size(), 1u);
    EXPECT_EQ(dump["render"]["terrains"][0]["layers"], nlohmann::json({"snow", "ice"}));
}

TEST_F(Headless, ScreenshotsWritePlaceholdersAndRefuseNamesOutsideTheFolder) {
    addNullRenderer(*engine);
    engine->frame();
    std::string err;
    EXPECT_FALSE(screenshotExists(*engine, "screenshot1.png"));
    EXPECT_TRUE(captureScreenshot(*engine, "screenshot1.png", err)) << err;
    // No frame runs between the capture and this check: with the null renderer the file is there
    // as soon as the call returns.
    EXPECT_TRUE(screenshotExists(*engine, "screenshot1.png"));
    EXPECT_TRUE(std::filesystem::exists(engine->dataDir() + "/screenshots/screenshot1.png"));
    EXPECT_FALSE(screenshotExists(*engine, "screenshot2.png"));
    // One step up, an absolute path, a path that climbs out after first going down
    // ("a/../../b.png" comes to "../b.png"), and an empty name.
    for (const char* bad : {"../escape.png", "/tmp/abs.png", "a/../../b.png", ""}) {
        err.clear();
        EXPECT_FALSE(captureScreenshot(*engine, bad, err)) << bad;
        EXPECT_FALSE(err.empty());
        EXPECT_FALSE(screenshotExists(*engine, bad));
    }
    // Screenshots live one folder below the data folder, so "../escape.png" would have landed
    // right here.
    EXPECT_FALSE(std::filesystem::exists(engine->dataDir() + "/escape.png"));
}

TEST_F(Headless, CameraAndRenderersComeFromSceneData) {
    const Json doc = Json::parse(R"({"objects": [
      {"id": "cam", "name": "Main Camera", "position": [0, 2, -10], "components": [
        {"type": "Camera", "fields": {"fieldOfView": 50, "depth": 2, "rect": [0, 0, 0.5, 0.5],
                                      "clearFlags": "depth", "backgroundColor": "#ff0000"}}]},
      {"id": "ramp", "name": "Ramp", "components": [
        {"type": "MeshFilter", "fields": {"shape": "wedge", "size": [4, 1, 6]}},
        {"type": "MeshRenderer", "fields": {"material": "ramp", "color": "#808080"}}]}]})");
    std::string err;
    auto spec = parseSceneJson(doc, "inline.json", "inline", err);
    ASSERT_TRUE(spec) << err;
    buildScene(*engine, *spec);
    auto* cam = engine->find("Main Camera")->getComponent<Camera>();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50);
    EXPECT_EQ(cam->clearFlags, CameraClear::Depth);
    // Half of 200 x 100 in each direction from the corner at 0, 0 gives 100 x 50.
    EXPECT_EQ(cam->pixelRect({200, 100}), glm::ivec4(0, 0, 100, 50));
    auto* mf = engine->find("Ramp")->getComponent<MeshFilter>();
    ASSERT_TRUE(mf->mesh());
    // A wedge has three four-sided faces and two triangular ends: 3 x 2 + 2 = 8.
    EXPECT_EQ(mf->mesh()->triangleCount(), 8u);
    EXPECT_NEAR(mf->mesh()->boundsMax().z - mf->mesh()->boundsMin().z, 6.0f, 1e-5f);
    EXPECT_EQ(engine->find("Ramp")->getComponent<MeshRenderer>()->sharedMaterial.name(), "ramp");

    // An unknown clearFlags word is refused while the scene is parsed, before an object is made
    // from it.
    const Json bad = Json::parse(R"({"objects": [{"id": "c", "name": "C", "components": [
        {"type": "Camera", "fields": {"clearFlags": "skybox"}}]}]})");
    err.clear();
    EXPECT_FALSE(parseSceneJson(bad, "bad.json", "bad", err));
    EXPECT_NE(err.find("clearFlags"), std::string::npos) << err;
}

TEST_F(Headless, MeshFilterRebuildsItsShapeAndKeepsAMeshBuiltByCode) {
    auto* f = engine->createObject("m")->addComponent<MeshFilter>();
    // This copy keeps the first mesh alive. Were it freed, the rebuilt one could land at the same
    // address and the comparison after the resize would mean nothing.
    const auto first = f->mesh();
    EXPECT_EQ(f->mesh(), first) << "unchanged: no rebuild";
    // Nothing is called after the field is written; mesh() itself has to notice that the size
    // differs. A box 2 wide is centred on the origin, hence the bound at 1.
    f->size = {2, 2, 2};
    EXPECT_NE(f->mesh(), first);
    EXPECT_NEAR(f->mesh()->boundsMax().x, 1.0f, 1e-6f);
    auto road = std::make_shared<Mesh>();
    road->addQuad({-1, 0, 0}, {1, 0, 0}, {1, 0, 10}, {-1, 0, 10}, {0, 1, 0});
    f->setMesh(road);
    // Changed while the road is set, so it does not show yet. Once the road is taken away the
    // filter builds a cylinder, not the box it had before: 12 sides at 4 triangles each, 48 in
    // all.
    f->shape = "cylinder";
    EXPECT_EQ(f->mesh(), road) << "a mesh built by code wins over the shape";
    f->setMesh(nullptr);
    EXPECT_EQ(f->mesh()->triangleCount(), 4u * 12u) << "back to the shape";
    f->shape = "blob";
    EXPECT_EQ(f->mesh(), nullptr) << "unknown shape: nothing drawn, logged";
}

TEST_F(Headless, CameraProjectsPointsLikeTheLeftHandedWorld) {
    GameObject* o = engine->createObject("cam");
    auto* cam = o->addComponent<Camera>();
    o->transform().setEulerAngles({0, 90, 0});  // facing +x
    const glm::ivec2 screen(200, 100);
    // The result holds pixels in x and y, with y growing upward, and in z the distance ahead of
    // the camera in metres rather than a 0 to 1 depth. A point straight ahead lands mid-screen, at
    // (100, 50).
    const glm::vec3 ahead = cam->worldToScreenPoint({10, 0, 0}, screen);
    EXPECT_NEAR(ahead.x, 100, 0.5f);
    EXPECT_NEAR(ahead.y, 50, 0.5f);
    EXPECT_NEAR(ahead.z, 10, 1e-3f);
    // +z is to the left when facing +x (x right, y up, z forward).
    EXPECT_LT(cam->worldToScreenPoint({10, 0, 2}, screen).x, 100);
    EXPECT_GT(cam->worldToScreenPoint({10, 2, 0}, screen).y, 50);
    EXPECT_LT(cam->worldToScreenPoint({-10, 0, 0}, screen).z, 0) << "behind";
}

TEST(MeshTest, PrimitivesFaceOutward) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        std::size_t triangles;
    } cases[] = {{"box", Mesh::box({1, 2, 3}), 12},
                 {"wedge", Mesh::wedge({1, 1, 2}), 8},
                 {"cylinder", Mesh::cylinder({1, 1, 1}, 8), 32},
                 {"plane", Mesh::plane({4, 4}, 2), 8}};
    for (auto& c : cases) {
        EXPECT_EQ(c.mesh->triangleCount(), c.triangles) << c.name;
        glm::vec3 centre(0);  // mean of the corners: inside every convex primitive
        for (auto& v : c.mesh->vertices) centre += v.position / float(c.mesh->vertices.size());
        // The vertices are a plain triangle list, three in a row to a triangle, with no index
        // buffer.
        for (std::size_t i = 0; i < c.mesh->vertices.size(); i += 3) {
            const auto& a = c.mesh->vertices[i];
            const auto& b = c.mesh->vertices[i + 1];
            const auto& d = c.mesh->vertices[i + 2];
            // The cross product takes the corners in their stored order, so its direction shows
            // the winding. Swapping two corners would turn it round and make the dot product below
            // negative.
            const glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            EXPECT_GT(glm::dot(n, a.normal), 0) << c.name << " winding matches the normal";
            // A plane's centre lies in the plane itself, so the vector from it to a triangle is at
            // right angles to the normal and the dot product is 0: there is no outside to face.
            if (std::string(c.name) != "plane") {
                const glm::vec3 mid = (a.position + b.position + d.position) / 3.0f;
                EXPECT_GT(glm::dot(a.normal, mid - centre), 0) << c.name << " faces outward";
            }
        }
    }
}

// The bounds are worked out once per version of the mesh: an edit shows once changed() says so.
TEST(MeshTest, BoundsFollowEveryChange) {
    auto m = Mesh::box({2, 4, 6});
    EXPECT_EQ(m->boundsMin(), glm::vec3(-1, -2, -3));
    EXPECT_EQ(m->boundsMax(), glm::vec3(1, 2, 3));
    m->addTriangle({0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {0, 0}, {1, 0}, {0, 1});
    // addTriangle refreshes the bounds by itself. The triangle lies at y = 0, so the 2 is still
    // the box's.
    EXPECT_EQ(m->boundsMax(), glm::vec3(10, 2, 10));
    // Written straight into the vector, past the mesh's own methods, which is why changed() has to
    // follow before the bounds are read.
    m->vertices.push_back({{-20, 0, 0}, {0, 1, 0}, {0, 0}});
    m->changed();
    EXPECT_EQ(m->boundsMin(), glm::vec3(-20, -2, -3));
    m->clear();
    // An empty mesh has zero bounds, not the inverted extremes a search over no vertices would
    // start from.
    EXPECT_EQ(m->boundsMin(), glm::vec3(0));
    EXPECT_EQ(m->boundsMax(), glm::vec3(0));
}

// The index buffer shares a corner only between faces on one plane with the same UV there
// (their normals, each worked out from its own edges, may differ in the last bits):
// expanded again it gives back the triangle list exactly, and a shape's shared corners are the
// ones its faces meet at.
TEST(MeshTest, IndexingSharesOnlyIdenticalCornersAndKeepsTheTriangles) {
    Mesh bent;  // two triangles on one edge at a fold: same corners, other normals
    bent.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0}, {1, 0}, {0, 1}, {0, 1, 0});
    // Two corners agree with the first triangle in position and UV, but their normals are at right
    // angles, so sharing them would smooth the fold away.
    bent.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 0, -1});
    struct Case {
        const char* what;
        std::shared_ptr<Mesh> mesh;
        // Vertices expected after sharing: 6 faces x 4 for the box, a 4 x 4 grid for the plane
        // with 3 cells a side, and four more where a colour seam doubles one line of that grid.
        std::size_t distinct;
    };
    const Case cases[] = {
        {"box: four corners a face", Mesh::box({1, 2, 3}), 24},
        {"plane 3x3: a shared grid", Mesh::plane({4, 4}, 3), 16},
        {"wedge: three quads, two triangles", Mesh::wedge({1, 1, 2}), 3 * 4 + 2 * 3},
        {"fold: no corner shared", std::make_shared<Mesh>(bent), 6},
        {"plane of one colour: shared as before", nullptr, 16},
        {"plane of two colours: the seam's corners twice", nullptr, 16 + 4},
    };
    // A 3x3 plane whose left third is red: the four corners on the seam are kept apart.
    auto painted = [](bool twoColours) {
        auto m = Mesh::plane({4, 4}, 3);
        m->colors.assign(m->vertices.size(), glm::vec4(1));
        if (twoColours)
            for (std::size_t t = 0; t < m->vertices.size(); t += 3) {
                // The middle of the triangle decides, not a corner, since corners lie on the grid
                // lines themselves. Cells are 4/3 wide, so the left column ends at -2/3; its
                // triangles have their middles near -1.56 and -1.11, and the next column starts at
                // about -0.22.
                const float x = (m->vertices[t].position.x + m->vertices[t + 1].position.x +
                                 m->vertices[t + 2].position.x) / 3;
                if (x < -2.0f / 3) m->colors[t] = m->colors[t + 1] = m->colors[t + 2] = {1, 0, 0, 1};
            }
        return m;
    };
    for (const Case& given : cases) {
        Case c = given;
        // The painted rows carry no mesh, and their expected count tells which is wanted: 16 is
        // the single colour, 20 the two colours.
        if (!c.mesh) c.mesh = painted(c.distinct != 16);
        const IndexedVertices iv = indexVertices(c.mesh->vertices, c.mesh->colors);
        // One index for each original vertex, in the same order; the loop below relies on that to
        // compare corner i with corner i.
        ASSERT_EQ(iv.indices.size(), c.mesh->vertices.size()) << c.what;
        EXPECT_EQ(iv.vertices.size(), c.distinct) << c.what;
        EXPECT_EQ(iv.colors.size(), c.mesh->colors.empty() ? 0 : iv.vertices.size()) << c.what;
        for (std::size_t i = 0; i < iv.indices.size(); ++i) {
            ASSERT_LT(iv.indices[i], iv.vertices.size()) << c.what;
            const MeshVertex& a = iv.vertices[iv.indices[i]];
            const MeshVertex& b = c.mesh->vertices[i];
            // Position and UV have to match exactly. The normal gets a small tolerance, because a
            // shared corner keeps one normal for faces whose own may differ in the last bits.
            EXPECT_TRUE(a.position == b.position && a.uv == b.uv) << c.what << ", corner " << i;
            EXPECT_LT(glm::distance(a.normal, b.normal), 1e-4f) << c.what << ", corner " << i;
            if (!iv.colors.empty())
                EXPECT_EQ(iv.colors[iv.indices[i]], c.mesh->colors[i]) << c.what << ", corner " << i;
        }
    }
    EXPECT_TRUE(indexVertices({}).vertices.empty());
}

// Makes a square terrain of n x n samples, stored row by row, which is n - 1 cells a side. Heights
// stay within the amplitude on both sides of zero, which the edited-height check relies on.
Terrain* bumpyTerrain(Engine& e, int n, float amplitude) {
    auto* t = e.createObject("t")->addComponent<Terrain>();
    t->resolution = n;
    t->size = {256, 1, 256};
    t->heights.resize(std::size_t(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            t->heights[j * n + i] = amplitude * std::sin(i * 0.7f) * std::cos(j * 0.5f);
    return t;
}

// Counts the triangles drawn if every patch uses the level chosen for this eye. The 60 and 720
// stay fixed, so two counts on one terrain differ only through the eye and the pixel error.
std::size_t trianglesAt(const TerrainLod& lod, glm::vec3 eye, float pixelError) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < lod.patches().size(); ++i) {
        const int level = TerrainLod::chooseLevel(lod.patches()[i], eye, 60, 720, pixelError);
        n += lod.vertices(i, level).size() / 3;
    }
    return n;
}

TEST_F(Headless, TerrainDetailFollowsThePixelErrorAndDistance) {
    Terrain* t = bumpyTerrain(*engine, 129, 3.0f);
    TerrainLod lod;
    EXPECT_TRUE(lod.update(*t));
    EXPECT_FALSE(lod.update(*t)) << "unchanged heights are not rebuilt";
    const std::size_t across = 128 / TerrainLod::kPatchCells;  // 128 cells a side
    ASSERT_EQ(lod.patches().size(), across * across);
    for (std::size_t i = 0; i < lod.patches().size(); ++i) {
        const TerrainPatch& p = lod.patches()[i];
        EXPECT_EQ(p.levels.front().error, 0.0f) << "the finest level is the heightmap";
        for (int l = 1; l < int(p.levels.size()); ++l)
            EXPECT_LT(lod.vertices(i, l).size(), lod.vertices(i, l - 1).size());
    }
    const glm::vec3 eye(128, 10, 128);
    const std::size_t fine = trianglesAt(lod, eye, 1), coarse = trianglesAt(lod, eye, 200);
    EXPECT_GT(fine, coarse * 4);
    // Seen from 2000 m higher the terrain gets coarser but does not vanish: the count drops, yet
    // stays above a hundredth of the near one.
    EXPECT_GE(trianglesAt(lod, eye + glm::vec3(0, 2000, 0), 5), trianglesAt(lod, eye, 5) / 100);
    EXPECT_LT(trianglesAt(lod, eye + glm::vec3(0, 2000, 0), 5), trianglesAt(lod, eye, 5));
    // Triangles are built from the heights of the last update, not from what the terrain
    // holds now; a level or patch that does not exist has none.
    const std::vector<TerrainVertex> before = lod.vertices(0, 0);
    // Edited in place with no call to announce it; the stale triangles show that the change waits
    // for update(), which then has to find it unaided.
    t->heights[1] += 5;
    const std::vector<TerrainVertex> stale = lod.vertices(0, 0);
    ASSERT_EQ(stale.size(), before.size());
    for (std::size_t k = 0; k < stale.size(); ++k) EXPECT_EQ(stale[k].position, before[k].position);
    EXPECT_TRUE(lod.update(*t)) << "edited heights are rebuilt";
    const std::vector<TerrainVertex> edited = lod.vertices(0, 0);
    // Sample 1 was 3 x sin(0.7), about 1.9, and is now about 6.9. An unedited height cannot pass
    // 3, so a vertex above 4 can only come from the edit.
    EXPECT_TRUE(std::any_of(edited.begin(), edited.end(),
                            [](const TerrainVertex& v) { return v.position.y > 4.0f; }));
    EXPECT_TRUE(lod.vertices(lod.patches().size(), 0).empty());
    EXPECT_TRUE(lod.vertices(0, int(lod.patches()[0].levels.size())).empty());
}

TEST_F(Headless, FlatTerrainUsesTheCoarsestPatchesEvenUpClose) {
    auto* t = engine->createObject("flat")->addComponent<Terrain>();
    t->resolution = 33;
    // With one height everywhere a coarser level loses nothing, so the last level is expected for
    // each patch even at half a pixel of allowed error.
    t->heights.assign(33 * 33, 1.5f);
    TerrainLod lod;
    lod.update(*t);
    for (auto& p : lod.patches())
        EXPECT_EQ(TerrainLod::chooseLevel(p, {1, 2, 1}, 60, 720, 0.5f), int(p.levels.size()) - 1);
}

TEST(TerrainLayers, LaterLayersLieOverEarlierOnesByTheirRule) {
    // The steep normal leans 45 degrees. The weights' x, y, z and w belong to layers 0 to 3, and
    // the last argument is the height from 0 at the bottom to 1 at the top, where layer 3 takes
    // over somewhere above the middle.
    const glm::vec3 flat(0, 1, 0), steep = glm::normalize(glm::vec3(1, 1, 0));
    EXPECT_EQ(terrainLayerWeights({0, 0, 0}, flat, 0.0f).y, 0.0f);
    EXPECT_GT(terrainLayerWeights({0, 0, 0}, steep, 0.0f).y, 0.9f) << "layer 1 on slopes";
    EXPECT_GT(terrainLayerWeights({0, 0, 0}, flat, 1.0f).w, 0.9f) << "layer 3 on the top";
    EXPECT_EQ(terrainLayerWeights({0, 0, 0}, flat, 0.5f).w, 0.0f);
}

TEST_F(Headless, ParticlesBurstStreamAndFreezeWhenPaused) {
    GameObject* o = engine->createObject("sparks");
    auto* ps = o->addComponent<ParticleSystem>();  // awake: plays
    // The component began playing with its default settings when it was added. Stopping and
    // clearing first keeps those particles out of the counts, and the burst size has to be set
    // before play(), which releases it.
    ps->stop();
    ps->clear();
    ps->burstCount = 20;
    ps->rate = 30;
    ps->lifetime = 1.0f;
    ps->play();
    EXPECT_EQ(ps->particles().size(), 20u) << "the burst comes at once";
    ps->simulate(0.5f);
    // 20 from the burst and 30 x 0.5 = 15 from the stream. Lifetime is 1 s, so none has died yet.
    EXPECT_NEAR(double(ps->particles().size()), 35.0, 1.0) << "30 per second for 0.5 s";
    const glm::vec3 p0 = ps->particles()[0].position;
    engine->setTimeScale(0);
    engine->runFrames(10);
    EXPECT_EQ(ps->particles()[0].position, p0) << "frozen at time scale 0";
    ps->stop();
    // simulate() moves the system on even though the engine's time scale is still 0. Two seconds
    // outlast the 1 s lifetime, and a stopped emitter adds no new particles.
    ps->simulate(2.0f);
    EXPECT_TRUE(ps->particles().empty()) << "all lived out their lives";
    ps->maxParticles = 5;
    // emit() works while stopped, but the cap of 5 holds for it too.
    ps->emit(50);
    EXPECT_EQ(ps->particles().size(), 5u);
}

// A rate far past what maxParticles holds (1e30 a second, or infinity: 1e300 read as a float)
// fills the emitter and keeps it full, frame after frame; its debt once overflowed an int and
// the emitter went dark.
TEST_F(Headless, AHugeEmissionRateKeepsTheEmitterFull) {
    for (float rate : {1e30f, std::numeric_limits<float>::infinity()}) {
        GameObject* o = engine->createObject("spray");
        auto* ps = o->addComponent<ParticleSystem>();
        ps->stop();
        ps->clear();
        // No burst, so the full count has to come from the rate alone.
        ps->burstCount = 0;
        ps->maxParticles = 40;
        // 0.05 s is three frames at 60 a second, so within the five frames the first particles die
        // and have to be replaced at once for the count to stay at 40.
        ps->lifetime = 0.05f;
        ps->rate = rate;
        ps->play();
        for (int frame = 0; frame < 5; ++frame) {
            ps->simulate(1.0f / 60);
            EXPECT_EQ(ps->particles().size(), 40u) << rate << " frame " << frame;
        }
        engine->destroyImmediate(o);
    }
}

// A scene's maxParticles and burst of two billion ran the game out of memory; an emitter
// holds at most kMostParticles.
TEST_F(Headless, AnEmitterHoldsAtMostTheEnginesLimit) {
    GameObject* o = engine->createObject("flood");
    auto* ps = o->addComponent<ParticleSystem>();
    ps->stop();
    ps->clear();
    // The fields are set directly, so the limit has to hold where particles are made. The burst
    // tests it first, then a frame at a huge rate tries to add to an emitter that is already full.
    ps->maxParticles = std::numeric_limits<int>::max();
    ps->burstCount = std::numeric_limits<int>::max();
    ps->rate = 1e30f;
    ps->play();
    EXPECT_EQ(ps->particles().size(), std::size_t(ParticleSystem::kMostParticles));
    ps->simulate(1.0f / 60);
    EXPECT_EQ(ps->particles().size(), std::size_t(ParticleSystem::kMostParticles));
}

}  // namespace
}  // namespace qv::test
