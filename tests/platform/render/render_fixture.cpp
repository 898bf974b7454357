/*
 * Builds an engine that draws into an offscreen framebuffer, with helpers to fill a scene and
 * measure the picture. SetUp makes the GL backend first, so a machine without one skips before
 * anything else exists. A test then adds cameras, skies and boxes, calls frame() to run one step
 * and read the pixels back, and judges them with meanColor and colorDistance. The engine owns the
 * objects and the Renderer, so the plain pointers handed out last only as long as it does.
 */
#include "render_fixture.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/kv_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/ui_overlay.h"
#include "platform/ui/ui_system.h"

namespace qv::test {

void RenderFixture::SetUp() {
    registerAllTypes();
    Assets::setRoot(QV_SOURCE_ASSETS);
    std::string err;
    auto backend = makeOffscreenBackend(size, err);
    if (!backend) GTEST_SKIP() << "no OpenGL context can be made here: " << err;
    EngineConfig cfg;
    cfg.dataDir = std::string(QV_BUILD_DIR) + "/render_images";
    engine = std::make_unique<Engine>(std::move(cfg));
    engine->addSystem(std::make_unique<UISystem>(*engine));
    // The overlay must be installed before the next line, which moves the backend into the
    // Renderer and leaves this pointer empty.
    installUiOverlay(*engine, *backend);
    renderer = engine->addSystem(std::make_unique<Renderer>(*engine, std::move(backend)));
}

FrameImage RenderFixture::frame(const std::string& name) {
    engine->frame();
    FrameImage img;
    EXPECT_TRUE(renderer->readFrame(img));
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string err;
    // The test's name goes in front, so equal frame names in different tests do not collide;
    // within one test the later picture replaces the earlier.
    EXPECT_TRUE(captureScreenshot(*engine, std::string(info->name()) + "_" + name + ".png", err))
        << err;
    return img;
}

GameObject* RenderFixture::addCamera(const std::string& name, glm::vec3 pos, glm::vec3 euler) {
    GameObject* o = engine->createObject(name);
    o->transform().setPosition(pos);
    o->transform().setEulerAngles(euler);
    o->addComponent<Camera>();
    return o;
}

Asset<SkyMaterial> RenderFixture::plainSky(const std::string& name, glm::vec4 zenith,
                                           glm::vec4 horizon) {
    auto s = std::make_shared<SkyMaterial>();
    s->name = name;
    s->zenithColor = zenith;
    s->horizonColor = horizon;
    s->cloudCover = 0;
    s->sunDirection = glm::normalize(glm::vec3(0.3f, -1, 1));  // from behind the test cameras
    s->fogDensity = 0;
    return Assets::put<SkyMaterial>(name, s);
}

GameObject* RenderFixture::addUnlitBox(const std::string& name, glm::vec3 pos, float edge,
                                       glm::vec4 colour, const std::string& material) {
    GameObject* box = engine->createObject(name);
    box->transform().setPosition(pos);
    box->addComponent<MeshFilter>()->size = glm::vec3(edge);
    auto m = std::make_shared<Material>();
    m->color = colour;
    m->unlit = true;
    box->addComponent<MeshRenderer>()->sharedMaterial = Assets::put<Material>(material, m);
    return box;
}

glm::vec3 meanColor(const FrameImage& img, int x0, int y0, int x1, int y1) {
    glm::vec3 sum(0);
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x, ++n)
            sum += glm::vec3(img.at(x, y));
    // A block wholly outside the picture has no pixels and gives black instead of a division by
    // zero.
    return n ? sum / float(n) : sum;
}

float colorDistance(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = glm::abs(a - b);
    return std::max({d.x, d.y, d.z});
}

}  // namespace qv::test
