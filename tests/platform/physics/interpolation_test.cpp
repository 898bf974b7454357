// Drawing moving bodies between physics steps: at frame rates that do not divide the 50 Hz
// step, a body gliding at constant speed moves by an even amount every frame instead of
// standing still for some frames and jumping on others, while game code at each step and
// Bullet only ever see the stepped poses.
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/reflection.h"
#include "platform/physics/collider.h"
#include "platform/physics/fixture.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace qv::test {
namespace {

// Records where its object stood at each fixed step.
class StepProbe : public Component {
public:
    std::vector<float> seen;
    void fixedUpdate() override { seen.push_back(transform().position().x); }
};

struct Glide {
    std::unique_ptr<Engine> engine;
    GameObject* puck = nullptr;
    StepProbe* probe = nullptr;

    Glide(double frameRate, bool interpolate) {
        registerPlatformTypes(Registry::get());
        EngineConfig cfg;
        cfg.clock = std::make_unique<FixedClock>(1.0 / frameRate);
        engine = std::make_unique<Engine>(std::move(cfg));
        installPhysics(*engine).setInterpolation(interpolate);
        puck = engine->createObject("Puck");
        puck->addComponent<SphereCollider>()->radius = 0.5f;
        auto* rb = puck->addComponent<Rigidbody>();
        rb->useGravity = false;
        probe = puck->addComponent<StepProbe>();
        engine->frame();
        rb->setVelocity({10, 0, 0});  // 10 m/s along x, nothing to slow it
        for (int i = 0; i < 20; ++i) engine->frame();
    }
    // The puck's x at each of the next `frames` frames.
    std::vector<float> track(int frames) {
        std::vector<float> xs;
        for (int i = 0; i < frames; ++i) {
            engine->frame();
            xs.push_back(puck->transform().position().x);
        }
        return xs;
    }
};

TEST(Interpolation, EveryFrameMovesByTheFrameTimeAtAnyRate) {
    for (double rate : {60.0, 75.0, 144.0}) {
        SCOPED_TRACE(rate);
        Glide on(rate, true);
        const std::vector<float> xs = on.track(120);
        const float perFrame = float(10.0 / rate);
        for (std::size_t i = 1; i < xs.size(); ++i)
            ASSERT_NEAR(xs[i] - xs[i - 1], perFrame, perFrame * 0.05f) << "frame " << i;
        // The steps themselves see whole steps of 0.2 m.
        const auto& seen = on.probe->seen;
        ASSERT_GT(seen.size(), 10u);
        for (std::size_t i = seen.size() - 10; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i] - seen[i - 1], 0.2f, 1e-3f);

        // Without it, the same run shows frames that stand still or jump.
        Glide off(rate, false);
        const std::vector<float> stepped = off.track(120);
        int uneven = 0;
        for (std::size_t i = 1; i < stepped.size(); ++i)
            uneven += std::abs((stepped[i] - stepped[i - 1]) - perFrame) > perFrame * 0.05f;
        EXPECT_GT(uneven, 10);
        // Where the body really is does not depend on drawing.
        EXPECT_NEAR(on.probe->seen.back(), off.probe->seen.back(), 1e-4f);
    }
}

TEST(Interpolation, AMoveByGameCodeBetweenStepsIsKept) {
    Glide on(144.0, true);
    on.track(3);
    on.puck->transform().setPosition({-50, 0, 0});  // a reset between two steps
    on.track(30);
    EXPECT_LT(on.puck->transform().position().x, -45.0f);
    EXPECT_GT(on.puck->transform().position().x, -50.0f);
}

}  // namespace
}  // namespace qv::test
