// The car's sounds (EngineSound) and the slow-motion swell: pitch measured on the loopback mix,
// the event sounds counted on the null backend.
#include "loopback.h"
#include "platform/audio/engine_sound.h"
#include "platform/audio/slowmotion_sound.h"

namespace qv::test {
namespace {

// Drives the car's EngineSound through its public fields and checks what comes out of it. The
// loopback tests set speed or throttle, let run() step the engine, and compare the pitch or level
// of the mix with enginePitch() and engineVolume(). The EngineSoundEvents tests skip the mix and
// read play and one-shot counters from the sources. Those counters keep adding up within a test,
// so the expected numbers depend on the steps before them. The last test does the same for
// SlowMotionSound with an engine of its own.
class EngineSoundLoopback : public LoopbackTest {};

TEST_F(EngineSoundLoopback, EngineToneRisesInPitchWithSpeed) {
    GameObject* car = engine().createObject("car");
    auto* sound = car->addComponent<EngineSound>();
    sound->spatial = false;
    sound->throttle = 0.5f;
    run(0.05);  // start() makes the sources and loads the "engine" asset
    ASSERT_TRUE(sound->engineSource() && sound->engineSource()->clip);
    // estimatePitch() counts lags in samples and takes them to be at kRate, so its answer has to
    // be scaled. A 24000 Hz clip with a period of 240 samples would read 48000 / 240 = 200 Hz, and
    // times 24000 / 48000 gives the true 100 Hz.
    const AudioClip& clip = *sound->engineSource()->clip;
    // The clip's own fundamental, measured at its own rate.
    const double base = estimatePitch(clip.samples, 20, 500) * clip.sampleRate / kRate;
    // estimatePitch() gives 0 for a clip too short to search down to 20 Hz, and base is a divisor
    // below.
    ASSERT_GT(base, 20);
    double last = 0;
    for (float speed : {0.0f, 15.0f, 30.0f, 60.0f}) {
        sound->speed = speed;
        // This stretch is thrown away so that the measured one holds a single steady pitch. The
        // 0.25 s that follow are 12000 samples, well over the 4802 a 20 Hz search needs.
        run(0.1);
        const double heard = estimatePitch(run(0.25).mono(), 20, 500);
        EXPECT_GT(heard, last * 1.1) << "speed " << speed;
        EXPECT_NEAR(heard / base, sound->enginePitch(), 0.02 * sound->enginePitch())
            << "speed " << speed;
        last = heard;
    }
}

TEST_F(EngineSoundLoopback, ThrottleMakesTheEngineLouder) {
    GameObject* car = engine().createObject("car");
    auto* sound = car->addComponent<EngineSound>();
    sound->spatial = false;
    sound->speed = 20;
    sound->throttle = 0;
    run(0.2);
    const double coasting = rms(run(0.25).mono());
    // Read before the throttle changes, because engineVolume() reports the present state.
    const float quiet = sound->engineVolume();
    sound->throttle = 1;
    run(0.1);
    const double flatOut = rms(run(0.25).mono());
    EXPECT_GT(coasting, 0.01);
    EXPECT_GT(sound->engineVolume(), 1.5f * quiet);
    EXPECT_NEAR(flatOut / coasting, sound->engineVolume() / quiet, 0.05);
}

// Event sounds on the null backend: what was asked of the sources is enough here.
class EngineSoundEvents : public ::testing::Test {
protected:
    // The types and the asset root must be in place before the component starts. The single frame
    // runs its start(), which makes the sources the tests fetch.
    void SetUp() override {
        registerAllTypes();
        Assets::setRoot(QV_SOURCE_ASSETS);
        car = engine.createObject("car")->addComponent<EngineSound>();
        engine.frame();
    }
    Engine engine;
    EngineSound* car = nullptr;
};

// A car's clips are made when it wakes, as its scene loads, not in the first race frame; a clip
// the scene names is kept, and one woken later (the player's car, switched on at the start)
// has its clips at once too.
TEST(GameSoundClips, AreMadeWhenTheirObjectWakesNotInItsFirstFrame) {
    registerAllTypes();
    Assets::setRoot(QV_SOURCE_ASSETS);
    Engine engine;
    GameObject* o = engine.createObject("car");
    auto* sound = o->addComponent<EngineSound>();
    auto* swell = o->addComponent<SlowMotionSound>();
    EXPECT_TRUE(sound->engineClip && sound->skidClip && sound->landClip && sound->boostClip &&
                sound->scrapeClip);
    EXPECT_TRUE(swell->clip);
    EXPECT_FALSE(sound->started()) << "no frame has run";

    GameObject* later = engine.createObject("player");
    later->setActive(false);
    auto* own = later->addComponent<EngineSound>();
    std::string err;
    own->engineClip = Assets::load<AudioClip>("thump", err);
    EXPECT_FALSE(own->skidClip) << "asleep, it has made nothing";
    later->setActive(true);
    EXPECT_TRUE(own->skidClip);
    EXPECT_EQ(own->engineClip.name(), "thump") << "the clip it was given stays";
}

TEST_F(EngineSoundEvents, SkidPlaysOnlyWhileSlidingOnTheGround) {
    AudioSource* skid = car->skidSource();
    ASSERT_TRUE(skid && skid->clip);
    struct Step {
        float slip;
        bool grounded;
        int plays;  // skid starts so far
        bool audible;
    };
    // Plays is a running total. Slip 0.6 starts the skid and 0.8 carries it on, so the count stays
    // at 1. Leaving the ground silences it, landing still sliding starts it a second time, and
    // slip 0 silences it without a new start.
    const Step steps[] = {{0.1f, true, 0, false},  {0.6f, true, 1, true}, {0.8f, true, 1, true},
                          {0.8f, false, 1, false}, {0.8f, true, 2, true}, {0.0f, true, 2, false}};
    for (const Step& s : steps) {
        car->slip = s.slip;
        car->grounded = s.grounded;
        engine.runFrames(3);
        EXPECT_EQ(skid->playCount(), s.plays) << "slip " << s.slip << " grounded " << s.grounded;
        EXPECT_EQ(skid->volume > 0, s.audible) << "slip " << s.slip;
    }
}

TEST_F(EngineSoundEvents, LandingThumpNeedsRealAirTimeAndBoostSoundsOnceAPush) {
    AudioSource* e = car->engineSource();
    ASSERT_TRUE(e);
    // The two frames after touchdown give the component time to see the landing before the counter
    // is read.
    auto hop = [&](int framesInAir) {
        car->grounded = false;
        engine.runFrames(framesInAir);
        car->grounded = true;
        engine.runFrames(2);
    };
    hop(5);  // 1/12 s: a bump, no thump
    EXPECT_EQ(e->oneShotCount(), 0);
    hop(30);  // half a second in the air
    EXPECT_EQ(e->oneShotCount(), 1);
    car->boost = true;
    engine.runFrames(10);
    EXPECT_EQ(e->oneShotCount(), 2) << "one whoosh per push, not per frame";
    // Boost has to be seen off for a while before it can sound again, so the second push takes the
    // total from 2 to 3.
    car->boost = false;
    engine.runFrames(2);
    car->boost = true;
    engine.runFrames(2);
    EXPECT_EQ(e->oneShotCount(), 3);
}

TEST_F(EngineSoundEvents, AKnockSoundsOncePerHitAndSoftTouchesStayQuiet) {
    AudioSource* e = car->engineSource();
    ASSERT_TRUE(e);
    car->impact = 0.8f;  // a firm brake
    engine.runFrames(5);
    EXPECT_EQ(e->oneShotCount(), 0);
    car->impact = 6.0f;  // into the rail
    engine.frame();
    // The impact falls from 6 to 4 without reaching 0 in between, so it must count as the same
    // hit. The 20 quiet frames after it, a third of a second, separate it from the next one.
    car->impact = 4.0f;  // the same hit, the next physics step
    engine.frame();
    car->impact = 0;
    engine.runFrames(20);
    EXPECT_EQ(e->oneShotCount(), 1) << "one knock for one hit";
    car->impact = 3.0f;  // a second hit later on
    engine.frame();
    EXPECT_EQ(e->oneShotCount(), 2);
}

TEST_F(EngineSoundEvents, TheEngineIdlesOnTheGridAndRevsWithTheThrottle) {
    AudioSource* e = car->engineSource();
    ASSERT_TRUE(e && e->isPlaying() == e->isPlaying());
    EXPECT_EQ(e->playCount(), 1) << "the engine runs from the start, countdown included";
    car->speed = 0;  // held on the grid
    car->throttle = 0;
    engine.runFrames(30);
    const float idle = e->pitch;
    EXPECT_NEAR(idle, car->idlePitch, 1e-4f);
    car->throttle = 1;
    // Three frames are 0.05 s, enough to hear the pitch move but not to reach the top. The 60
    // frames after them must still add more than 0.1, which an instant jump would fail.
    engine.runFrames(3);
    const float rising = e->pitch;
    engine.runFrames(60);
    const float revved = e->pitch;
    EXPECT_GT(rising, idle + 0.05f);
    EXPECT_GT(revved, rising + 0.1f) << "revs build up over a fraction of a second";
    car->throttle = 0;
    engine.runFrames(90);
    EXPECT_NEAR(e->pitch, idle, 1e-4f) << "and fall back to idle";
}

TEST(SlowMotionSound, SwellsOnEachEntryIntoSlowMotion) {
    registerAllTypes();
    Assets::setRoot(QV_SOURCE_ASSETS);
    Engine engine;
    GameObject* o = engine.createObject("level");
    o->addComponent<SlowMotionSound>();
    engine.frame();
    AudioSource* src = o->getComponent<AudioSource>();
    ASSERT_TRUE(src);
    struct Step {
        double scale;
        int swells;
    };
    // 0 is a stopped game (finish, fail, pause), not slow motion.
    const Step steps[] = {{1.0, 0}, {0.4, 1}, {0.3, 1}, {1.0, 1}, {0.0, 1}, {0.5, 2}, {0.5, 2}};
    // Swells is a running total. Going from 0.4 to 0.3 stays inside slow motion and adds nothing,
    // while 0.5 counts as a new entry even though it comes straight from a stopped game.
    for (const Step& s : steps) {
        engine.setTimeScale(s.scale);
        engine.runFrames(2);
        EXPECT_EQ(src->oneShotCount(), s.swells) << "time scale " << s.scale;
    }
}

}  // namespace
}  // namespace qv::test
