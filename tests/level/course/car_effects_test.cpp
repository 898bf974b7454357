// The effects a driving car throws up, from how it moves: dust with speed, smoke in a slide in
// place of the dust, sparks on a knock, flame while boosting, and nothing from a car at rest.
#include "level/course/car_effects.h"

#include <gtest/gtest.h>

#include "game_data/car_catalog.h"
#include "platform/core/engine.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "register_all.h"

namespace qv {
namespace {

TEST(CarEffects, FollowWhatTheCarIsDoing) {
    registerAllTypes();
    Engine engine;
    GameObject* car = engine.createObject("car");
    CarEffects fx;
    fx.build(engine, *car, *carSpec(1));
    struct Case {
        const char* what;
        CarMotion motion;
        bool dust, smoke, flame;
    };
    const Case cases[] = {
        {"at rest", {0, 0, true, 0, false}, false, false, false},
        {"slow", {5, 0, true, 0, false}, false, false, false},
        {"fast", {30, 0.05f, true, 0, false}, true, false, false},
        {"fast, sliding", {30, 0.8f, true, 0, false}, false, true, false},
        {"in the air", {30, 0.8f, false, 0, false}, false, false, false},
        {"boosting", {30, 0, true, 0, true}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx.update(c.motion);
        EXPECT_EQ(fx.dust()->isPlaying(), c.dust);
        EXPECT_EQ(fx.smoke()->isPlaying(), c.smoke);
        EXPECT_EQ(fx.flame()->isPlaying(), c.flame);
    }
    // Dust thickens with speed.
    fx.update({14, 0, true, 0, false});
    const float slower = fx.dust()->rate;
    fx.update({30, 0, true, 0, false});
    EXPECT_GT(fx.dust()->rate, slower);
    // A knock throws sparks at once, harder hits more.
    fx.sparks()->clear();
    fx.update({20, 0, true, 2.0f, false});
    const std::size_t light = fx.sparks()->particles().size();
    fx.sparks()->clear();
    fx.update({20, 0, true, 8.0f, false});
    EXPECT_GT(light, 0u);
    EXPECT_GT(fx.sparks()->particles().size(), light);
    // The emitters live on the car, so they travel with it.
    EXPECT_EQ(&fx.flame()->gameObject().transform().parent()->gameObject(), car);
}

TEST(CarEffects, SlidingRearWheelsLeaveMarksThatWearAway) {
    registerAllTypes();
    Engine engine;
    GameObject* car = engine.createObject("car");
    CarEffects fx;
    fx.build(engine, *car, *carSpec(2));
    CarMotion slide{20, 0.8f, true, 0, false};
    slide.wheelsKnown = true;
    slide.dt = 1.0f / 60;
    for (int frame = 0; frame < 60; ++frame) {  // a second's slide along +z, 20 m
        const float z = frame * 20.0f / 60;
        slide.rearContacts[0] = {-0.8f, 0, z};
        slide.rearContacts[1] = {0.8f, 0, z};
        fx.update(slide);
    }
    const std::size_t laid = fx.skidMarkCount();
    EXPECT_GT(laid, 50u) << "two wheels, a mark every half metre or so";
    EXPECT_LE(laid, CarEffects::kMaxSkidMarks);
    ASSERT_NE(fx.skidMesh(), nullptr);
    EXPECT_EQ(fx.skidMesh()->triangleCount(), 2 * laid);
    // The marks lie on the road where the wheels were, not on the car.
    EXPECT_NEAR(fx.skidMesh()->boundsMax().z, 19.7f, 0.6f);
    EXPECT_NEAR(fx.skidMesh()->boundsMax().y, 0.03f, 1e-3f);
    // Gripping again lays nothing more, and the old marks narrow and go.
    CarMotion grip = slide;
    grip.slip = 0;
    fx.update(grip);
    const float fresh = fx.skidMesh()->boundsMax().x;
    for (int frame = 0; frame < 180; ++frame) fx.update(grip);
    EXPECT_LT(fx.skidMesh()->boundsMax().x, fresh) << "narrower after three seconds";
    EXPECT_LE(fx.skidMarkCount(), laid);
    for (int frame = 0; frame < 200; ++frame) fx.update(grip);
    EXPECT_EQ(fx.skidMarkCount(), 0u);
    EXPECT_FALSE(engine.find("SkidMarks", true)->activeSelf()) << "no draw call for no marks";
}

}  // namespace
}  // namespace qv
