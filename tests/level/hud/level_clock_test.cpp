/*
 * Runs a clock inside an engine frame by frame and reads the text it writes, under normal, slowed
 * and stopped game time. makeClock must follow any replacement of the engine, because text and
 * clock point at objects of the current one.
 */
#include "level/hud/level_clock.h"

#include "level/behaviour_fixture.h"
#include "platform/ui/graphic.h"

namespace qv::test {
namespace {

class TimerTest : public BehaviourTest {
protected:
    Text* text = nullptr;
    LevelClock* clock = nullptr;
    void makeClock() {
        text = object("clocktext")->addComponent<Text>();
        clock = object("clock")->addComponent<LevelClock>();
        clock->timertext.reset(text);
    }
};

TEST_F(TimerTest, AdvancesWithGameTimeFromItsOwnStart) {
    struct Case {
        const char* name;
        double timeScale;
        int frames;
        const char* text;
    };
    const Case cases[] = {
        {"normal speed", 1.0, 90, "0:1.50"},
        {"slow motion runs at 0.4", 0.4, 150, "0:1.00"},
        {"a pause stands still", 0.0, 600, "0:0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = std::make_unique<Engine>();  // a fresh run per case
        engine->runFrames(45);  // the clock counts from its own start, not the engine's
        makeClock();
        engine->frame();
        EXPECT_EQ(text->text, "0:0.00");
        engine->setTimeScale(c.timeScale);
        // At 60 frames per second, 90 frames give 1.5 s, and 150 frames at 0.4 give 2.5 * 0.4 = 1
        // s.
        engine->runFrames(c.frames);
        EXPECT_EQ(text->text, c.text);
    }
}

TEST_F(TimerTest, ResumesFromWherePauseHeldIt) {
    makeClock();
    // The first frame only starts the clock at zero; the other 60 add up to one second.
    engine->runFrames(61);  // one second after the start frame
    engine->setTimeScale(0);
    engine->runFrames(120);
    EXPECT_EQ(text->text, "0:1.00");
    engine->setTimeScale(1);
    engine->runFrames(30);
    EXPECT_EQ(text->text, "0:1.50");
}

}  // namespace
}  // namespace qv::test
