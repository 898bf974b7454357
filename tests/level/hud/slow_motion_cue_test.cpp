// The slow-motion tag follows the game's time scale frame by frame: shown while slowed, hidden
// at normal speed, under a boost's speed-up and while paused.
#include "level/hud/slow_motion_cue.h"

#include "level/behaviour_fixture.h"
#include "level/zones/slow_motion_zone.h"

namespace qv::test {
namespace {

TEST_F(BehaviourTest, SlowMotionTagShowsOnlyWhileTheGameRunsSlowed) {
    GameObject* tag = object("slowMotionTag");
    auto* cue = object("slowMotionCue")->addComponent<SlowMotionCue>();
    cue->tag.reset(tag);
    engine->frame();
    EXPECT_FALSE(tag->activeSelf()) << "hidden at the start";
    const struct {
        const char* what;
        double scale;
        bool shown;
    } cases[] = {
        {"slow-motion zone", SlowMotionZone::kTimeScale, true},
        {"normal speed", 1.0, false},
        {"barely slowed", 0.95, true},
        {"paused", 0.0, false},
        {"sped up", 1.5, false},
        {"slowed again", 0.2, true},
    };
    for (const auto& c : cases) {
        engine->setTimeScale(c.scale);
        engine->frame();
        EXPECT_EQ(tag->activeSelf(), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace qv::test
