// The order of one frame's phases, read back as the table of hooks the engine called.
#include <gtest/gtest.h>

#include "support/recorder.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

TEST(FrameOrder, TwoFramesWithAnActivationAndADestructionMidFrame) {
    // 0.02 s per frame at time scale 1: exactly one fixed step per frame.
    auto engine = makeEngine(0.02);
    GameObject* a = engine->createObject("A");
    GameObject* b = engine->createObject("B");
    b->setActive(false);
    GameObject* c = engine->createObject("C");
    auto* ra = a->addComponent<Recorder>();
    b->addComponent<Recorder>();
    c->addComponent<Recorder>();
    EXPECT_EQ(journal(), (Lines{"A.awake", "A.onEnable", "C.awake", "C.onEnable"}))
        << "an active object's component wakes as it is added; an inactive one does not";

    Ref<GameObject> cRef(c);
    ra->onStart = [](Recorder& r) { r.invoke("tick", 0); };
    ra->onUpdate = [&](Recorder& r) {
        if (r.engine().frameCount() != 1) return;
        b->setActive(true);     // awake + onEnable at once, start in the next frame
        r.engine().destroy(c);  // no further hook, removed at the end of the frame
    };
    journal().clear();

    engine->frame();
    EXPECT_TRUE(cRef.get() == nullptr) << "the destroyed object is gone after its frame";
    journal().push_back("--- frame 2");
    engine->frame();

    const Lines expected = {
        // frame 1
        "A.start",
        "C.start",  // 3. start, creation order
        "A.fixedUpdate",
        "C.fixedUpdate",  // 4. fixed step
        "A.update",
        "B.awake",
        "B.onEnable",    // 5. update; B wakes inside setActive
                         //    C was marked: no update
        "A.tick",        // 6. timers
        "A.lateUpdate",  // 7. late update (B has not started, C marked)
        "C.onDisable",
        "C.onDestroy",  // 9. end of frame
        "--- frame 2",
        "B.start",
        "A.fixedUpdate",
        "B.fixedUpdate",
        "A.update",
        "B.update",
        "A.lateUpdate",
        "B.lateUpdate",
    };
    EXPECT_EQ(journal(), expected);
}

TEST(FrameOrder, ABuiltSceneWakesInFileOrderOnceComplete) {
    auto engine = makeEngine(0.02);
    // Objects made while "building" wake together, in the order given, when the build ends.
    engine->setBuilding(true);
    GameObject* p = engine->createObject("P");
    GameObject* q = engine->createObject("Q");
    p->addComponent<Recorder>();
    q->addComponent<Recorder>();
    engine->setBuilding(false);
    EXPECT_TRUE(journal().empty()) << "nothing wakes while a scene is built";
    engine->wakeBuilt({q, p});
    EXPECT_EQ(journal(), (Lines{"Q.awake", "Q.onEnable", "P.awake", "P.onEnable"}));
}

struct FixedCase {
    double scale;
    int frames;
    long fixedSteps;
};

TEST(FrameOrder, FixedStepsFollowScaledTime) {
    const FixedCase cases[] = {
        {1.0, 60, 50},  // 1 s of game time = 50 steps of 0.02 s
        {0.4, 60, 20},  // slow motion: fewer steps
        {0.0, 60, 0},   // paused: none
        {4.0, 1, 8},    // 1/3 s at scale 4 has 66 steps due: capped at 8
    };
    for (const FixedCase& k : cases) {
        auto engine = makeEngine(k.scale == 4.0 ? 1.0 / 3.0 : 1.0 / 60.0);
        int fixedCalls = 0;
        auto* r = engine->createObject("R")->addComponent<Recorder>();
        r->onFixed = [&](Recorder&) { ++fixedCalls; };
        engine->frame();  // starts the component; counts from here
        const long before = engine->fixedStepCount();
        fixedCalls = 0;
        engine->setTimeScale(k.scale);
        engine->runFrames(k.frames);
        EXPECT_EQ(engine->fixedStepCount() - before, k.fixedSteps) << "scale " << k.scale;
        EXPECT_EQ(fixedCalls, k.fixedSteps) << "scale " << k.scale;
    }
}

TEST(FrameOrder, TimeCountsScaledAndUnscaled) {
    auto engine = makeEngine(0.1);
    engine->setTimeScale(0.5);
    engine->runFrames(10);
    EXPECT_NEAR(engine->time(), 0.5, 1e-9);
    EXPECT_NEAR(engine->deltaTime(), 0.05, 1e-12);
    EXPECT_NEAR(engine->unscaledDeltaTime(), 0.1, 1e-12);
    EXPECT_NEAR(engine->realtimeSinceStartup(), 1.0, 1e-9);
    EXPECT_EQ(engine->frameCount(), 10);
    engine->setTimeScale(-3);  // nonsense clamps to stopped
    EXPECT_EQ(engine->timeScale(), 0.0);
}

// The frame skips types that keep the default hooks; overrides in a base class, or declared
// private, must still be called.
class TicksInBase : public Behaviour {
public:
    void update() override { journal().push_back("base.update"); }
};
class Derived : public TicksInBase {};
class PrivateHooks : public Behaviour {
    void fixedUpdate() override { journal().push_back("private.fixedUpdate"); }
    void lateUpdate() override { journal().push_back("private.lateUpdate"); }
};

TEST(FrameOrder, HooksOverriddenInABaseOrPrivatelyAreCalled) {
    auto engine = makeEngine(0.02);
    engine->createObject("D")->addComponent<Derived>();
    engine->createObject("P")->addComponent<PrivateHooks>();
    engine->frame();
    EXPECT_EQ(journal(), (Lines{"private.fixedUpdate", "base.update", "private.lateUpdate"}));
}

}  // namespace
}  // namespace qv::test
