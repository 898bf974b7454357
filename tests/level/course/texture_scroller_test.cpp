/*
 * Checks that a scroller's texture offset along x is the engine's game time times its rate, held
 * in its renderer's own material. The tests make renderers through the fixture, run frames and
 * read the offset back.
 */
#include "level/course/texture_scroller.h"

#include "level/behaviour_fixture.h"
#include "platform/render/mesh_renderer.h"

namespace qv::test {
namespace {

class RotatorTest : public BehaviourTest {
protected:
    MeshRenderer* scroller(const std::string& name, float rate) {
        GameObject* o = object(name);
        auto* r = o->addComponent<MeshRenderer>();
        o->addComponent<TextureScroller>()->scrollSpeed = rate;
        return r;
    }
    static glm::vec2 offset(MeshRenderer* r) { return r->material().getTextureOffset("_MainTex"); }
};

TEST_F(RotatorTest, OffsetIsGameTimeTimesRateWheneverTheScrollerWasMade) {
    MeshRenderer* early = scroller("early", -0.5f);
    engine->runFrames(60);
    MeshRenderer* late = scroller("late", -0.5f);
    engine->setTimeScale(0.4);
    engine->runFrames(30);
    const float expected = static_cast<float>(engine->time()) * -0.5f;
    EXPECT_FLOAT_EQ(offset(early).x, expected);
    EXPECT_FLOAT_EQ(offset(late).x, expected);
    EXPECT_FLOAT_EQ(offset(early).y, 0.0f);
    // 60 frames at full speed give 1 s and 30 at 0.4 give 0.2 s, so -0.6: scaled time drives the
    // offset.
    EXPECT_NEAR(expected, -0.5f * (1.0f + 0.2f), 1e-4f);
}

TEST_F(RotatorTest, EachScrollerMovesItsOwnCopyOfTheMaterial) {
    MeshRenderer* slow = scroller("slow", -0.5f);
    MeshRenderer* fast = scroller("fast", 2.0f);
    engine->runFrames(30);
    // Half a second at each rate; a shared material would give both the same offset.
    EXPECT_NEAR(offset(slow).x, -0.25f, 1e-4f);
    EXPECT_NEAR(offset(fast).x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace qv::test
