#pragma once
// Offscreen render fixture: an Engine with the GL backend drawing into a small framebuffer.
// Skips (with the reason) only when no GL context can be made at all.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/sky.h"
#include "register_all.h"

namespace qv::test {

class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 160, kHeight = 90;

    void SetUp() override;
    // Runs one frame and returns the picture; also written as <build>/render_images/<name>.png.
    FrameImage frame(const std::string& name);
    GameObject* addCamera(const std::string& name, glm::vec3 pos, glm::vec3 euler);
    // A sky material registered in code, so tests do not depend on tuned asset files.
    static Asset<SkyMaterial> plainSky(const std::string& name, glm::vec4 zenith,
                                       glm::vec4 horizon);
    // A cube with edges of `edge` at `pos`, drawn unlit in `colour` (a material registered as
    // `material`), so that its pixels are that colour exactly whatever the light.
    GameObject* addUnlitBox(const std::string& name, glm::vec3 pos, float edge, glm::vec4 colour,
                            const std::string& material);

    std::unique_ptr<Engine> engine;
    Renderer* renderer = nullptr;
    glm::ivec2 size{kWidth, kHeight};  // a fixture may ask for a larger picture
};

// Mean colour of a pixel block (x, y from the top-left).
glm::vec3 meanColor(const FrameImage& img, int x0, int y0, int x1, int y1);
// Largest channel difference.
float colorDistance(glm::vec3 a, glm::vec3 b);

}  // namespace qv::test
