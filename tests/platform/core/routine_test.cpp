// Step-wise routines and timed invocations: scaled-time waits, the first step at once, the end
// of a routine with its object, and invocations that outlive deactivation.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "support/recorder.h"

namespace qv::test {
namespace {

// Notes the frame and game time at which each step of a wait-routine ran.
struct Steps {
    // Stays -1 if the step after the wait never runs, which matches the -1 used in TimingCase.
    long frame = -1;
    double time = -1;
    bool firstStepRan = false;
};

// The routine keeps only the pointers, so the Steps and the engine must outlive the frames in
// which it can resume.
Routine waitOnce(Steps* s, Engine* e, double seconds) {
    s->firstStepRan = true;
    // What stands above runs inside startRoutine; what follows runs in the frame where the wait
    // comes due, so it records the moment of resuming.
    co_await wait(seconds);
    s->frame = e->frameCount();
    s->time = e->time();
}

struct TimingCase {
    const char* name;
    double scale;
    double seconds;
    long resumeFrame;  // -1: never within the run
};

TEST(Routine, WaitsCountScaledTime) {
    // 60 frames of 1/60 s per real second.
    const TimingCase cases[] = {
        {"scale 1", 1.0, 1.0, 60},     // t = 1.0 in frame 60
        {"scale 0.4", 0.4, 1.0, 150},  // 1 / (0.4 / 60)
        {"scale 0", 0.0, 1.0, -1},     // stands still
        {"zero wait", 1.0, 0.0, 1},    // the first timer phase
    };
    for (const TimingCase& k : cases) {
        // A new engine for each case starts the frame count afresh, so resumeFrame can be an
        // absolute number.
        auto engine = makeEngine();
        engine->setTimeScale(k.scale);
        auto* r = engine->createObject("R")->addComponent<Recorder>();
        Steps s;
        r->startRoutine(waitOnce(&s, engine.get(), k.seconds));
        // Ten real seconds, four times as long as the slowest expected resume at frame 150, so a
        // frame still at -1 means the wait was held and not just cut short.
        engine->runFrames(600);
        EXPECT_EQ(s.frame, k.resumeFrame) << k.name;
    }
}

TEST(Routine, APauseHoldsTheWaitAndItResumesAfterTheRestOfItsTime) {
    auto engine = makeEngine();
    auto* r = engine->createObject("R")->addComponent<Recorder>();
    Steps s;
    r->startRoutine(waitOnce(&s, engine.get(), 1.2));  // started at game time 0
    engine->runFrames(60);                             // game time 1.0
    engine->setTimeScale(0);
    // Counted in real seconds, as game time does not advance at scale 0.
    engine->runSeconds(10);
    EXPECT_EQ(s.frame, -1) << "no progress while paused";
    EXPECT_NEAR(engine->time(), 1.0, 1e-9);
    const double resumedAt = engine->time();
    const long resumedFrame = engine->frameCount();
    engine->setTimeScale(1);
    engine->runFrames(30);
    // The wait was due at 1.2 and the pause began at 1.0, so 0.2 s remain, which is 12 frames of
    // 1/60 s.
    EXPECT_NEAR(s.time - resumedAt, 0.2, 1e-9) << "0.2 s of game time after the resume";
    EXPECT_EQ(s.frame - resumedFrame, 12);
}

Routine stepper(std::vector<std::string>* out) {
    out->push_back("first");
    co_await wait(0.5);
    out->push_back("second");
    co_await nextFrame();
    out->push_back("third");
}

TEST(Routine, TheFirstStepRunsInsideStartRoutine) {
    auto engine = makeEngine();
    auto* r = engine->createObject("R")->addComponent<Recorder>();
    std::vector<std::string> out;
    const auto id = r->startRoutine(stepper(&out));
    EXPECT_EQ(out, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(engine->scheduler().running(id));
    // Frame 30 ends the timed wait and reaches nextFrame() in the same step, so "third" has to
    // wait for frame 31.
    engine->runFrames(30);  // t = 0.5
    EXPECT_EQ(out, (std::vector<std::string>{"first", "second"}));
    engine->frame();
    EXPECT_EQ(out, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(engine->scheduler().running(id));
    EXPECT_EQ(engine->scheduler().routineCount(), 0u);
}

// Never returns by itself; it lasts until its object or the engine ends it, and the vector must
// live as long as frames are run.
Routine noteEachFrame(std::vector<long>* frames, Engine* e) {
    for (;;) {
        co_await nextFrame();
        frames->push_back(e->frameCount());
    }
}

TEST(Routine, NextFrameWaitsForTheFollowingFrameWhereverItIsAsked) {
    auto engine = makeEngine();
    auto* r = engine->createObject("R")->addComponent<Recorder>();
    std::vector<long> frames;
    r->onUpdate = [&](Recorder& self) {
        // True in one frame only, so a single routine is started. Its first step runs at once,
        // inside this update, and suspends in frame 2; the first number noted is therefore 3.
        if (self.engine().frameCount() == 2)
            self.startRoutine(noteEachFrame(&frames, &self.engine()));
    };
    engine->setTimeScale(0);  // also at time scale 0
    engine->runFrames(5);
    EXPECT_EQ(frames, (std::vector<long>{3, 4, 5})) << "asked in frame 2's update: not frame 2";
}

TEST(Routine, EndsWithItsDeactivatedObjectWhileATimedInvocationSurvives) {
    auto engine = makeEngine();
    GameObject* o = engine->createObject("R");
    auto* r = o->addComponent<Recorder>();
    std::vector<std::string> out;
    r->startRoutine(stepper(&out));
    // Due at the same 0.5 s as the routine's wait, so the two differ only in how they take the
    // deactivation.
    r->invoke("tick", 0.5);
    // Game time is now about 0.17 s, with both still waiting. The 40 frames after the deactivation
    // carry it to about 0.83 s, past the due time.
    engine->runFrames(10);
    o->setActive(false);
    EXPECT_EQ(engine->scheduler().routineCount(), 0u) << "the routine ended at once";
    engine->runFrames(40);
    EXPECT_EQ(out, (std::vector<std::string>{"first"}));
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "R.tick"), 1)
        << "the invocation ran on the inactive object";
    o->setActive(true);
    engine->runFrames(40);
    EXPECT_EQ(out, (std::vector<std::string>{"first"})) << "a reactivation does not revive it";
}

TEST(Routine, InvocationsEndWithTheirComponentAndUnknownNamesAreLogged) {
    auto engine = makeEngine();
    auto sink = std::make_shared<CaptureSink>();
    log::addSink(sink);
    GameObject* o = engine->createObject("R");
    auto* r = o->addComponent<Recorder>();
    r->invoke("tick", 0.1);
    // The name is looked up when invoke is called: the log line is there before any frame runs,
    // and nothing is left pending.
    r->invoke("nosuchmethod", 0.1);
    EXPECT_TRUE(r->isInvoking("tick"));
    EXPECT_FALSE(r->isInvoking("nosuchmethod"));
    EXPECT_TRUE(sink->contains("invoke: Recorder has no method 'nosuchmethod'"));
    engine->destroy(o);
    // The component can still be asked here because removal waits for the end of a frame; after
    // the next runFrames r must not be used.
    EXPECT_FALSE(r->isInvoking());
    engine->runFrames(20);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "R.tick"), 0);
    // The log outlives this test, so the sink has to come off again. The checks above are EXPECTs,
    // which do not return early, so this line is reached even if one fails.
    log::removeSink(sink);
}

TEST(Routine, DueWorkRunsByDueTimeWithTiesInScheduleOrder) {
    auto engine = makeEngine();
    Scheduler& s = engine->scheduler();
    auto* r = engine->createObject("R")->addComponent<Recorder>();
    std::vector<std::string> order;
    // The name is captured by value, since the call runs long after add() has returned; order is
    // shared by reference and outlives the frames.
    auto add = [&](const char* name, double due) {
        s.invoke(
            r, name, [&order, name] { order.push_back(name); }, due);
    };
    // Added out of due order on purpose. "early" is due by frame 1 and both ties by frame 2 (t =
    // 0.033), where only the order of adding can separate them.
    add("late", 0.05);
    add("tie1", 0.03);
    add("early", 0.01);
    add("tie2", 0.03);
    add("never", 10);
    engine->runFrames(6);  // t = 0.1
    EXPECT_EQ(order, (std::vector<std::string>{"early", "tie1", "tie2", "late"}));
    EXPECT_EQ(s.pendingCount(), 1u);
}

Routine stopsItself(Component* self, std::vector<std::string>* out) {
    out->push_back("before");
    self->gameObject().setActive(false);  // ends this very routine while it runs
    out->push_back("after deactivation, same step");
    // The routine was already ended above, but its running step goes on to this point; it suspends
    // here and is not resumed.
    co_await wait(0.1);
    out->push_back("never");
}

Routine destroysItsObject(Component* self, std::vector<std::string>* out) {
    co_await wait(0.05);
    self->engine().destroyImmediate(&self->gameObject());
    // Touches only out, which lives in the routine's own state. self is gone by now, so that state
    // must survive the component until the step suspends.
    out->push_back("returned through the destroyed object");
    co_await wait(0.05);
    out->push_back("never");
}

TEST(Routine, StoppingARoutineFromInsideItsOwnStepIsSafe) {
    auto engine = makeEngine();
    std::vector<std::string> out;
    auto* a = engine->createObject("A")->addComponent<Recorder>();
    a->startRoutine(stopsItself(a, &out));
    auto* b = engine->createObject("B")->addComponent<Recorder>();
    b->startRoutine(destroysItsObject(b, &out));
    // 0.5 s of game time, well past the 0.1 s at which either routine would have pushed "never".
    engine->runFrames(30);
    EXPECT_EQ(out, (std::vector<std::string>{"before", "after deactivation, same step",
                                             "returned through the destroyed object"}));
    EXPECT_EQ(engine->scheduler().routineCount(), 0u);
    EXPECT_EQ(engine->find("B", true), nullptr);
}

Routine waitsLong() {
    co_await wait(1.0);
}

TEST(Routine, StoppedWaitsDoNotPileUpWhileTimeStandsStill) {
    auto engine = makeEngine();
    engine->setTimeScale(0);
    auto* r = engine->createObject("R")->addComponent<Recorder>();
    for (int i = 0; i < 10000; ++i) {
        // The "restart a waiting routine every frame" habit.
        r->stopAllRoutines();
        r->startRoutine(waitsLong());
        r->cancelInvoke("tick");
        r->invoke("tick", 1.0);
        // Only 100 frames for 10000 rounds, so the clean-up cannot depend on a frame running
        // between restarts.
        if (i % 100 == 0) engine->frame();
    }
    // The wait of the last routine and the last "tick"; the other 19998 entries were cancelled,
    // and none could come due at scale 0.
    EXPECT_EQ(engine->scheduler().pendingCount(), 2u);
    EXPECT_LT(engine->scheduler().heapSize(), 200u) << "dead entries are compacted away";
}

TEST(Routine, AnInactiveObjectCannotStartARoutine) {
    auto engine = makeEngine();
    GameObject* o = engine->createObject("R");
    auto* r = o->addComponent<Recorder>();
    o->setActive(false);
    std::vector<std::string> out;
    // An id of 0 means that nothing was started, and the empty vector shows that not even the
    // first step ran.
    EXPECT_EQ(r->startRoutine(stepper(&out)), 0u);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace qv::test
