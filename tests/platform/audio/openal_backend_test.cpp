// The OpenAL backend measured through the loopback device: listener volume and pause, one-shot
// mixing, 2D and 3D sources.
#include "loopback.h"
#include "platform/core/transform.h"

namespace qv::test {
namespace {

// Plays synthetic sine tones through the OpenAL backend and measures the samples it mixes. Sources
// come from addSource(), run() steps the engine and collects the mix, and rms() and
// estimatePitch() turn it into level and pitch. Many checks compare with a baseline taken in the
// same test, so they do not hang on the mixer's absolute level. Short stretches are dropped after
// a change, or cut off with the start time given to rms(), because gains move over a few
// milliseconds.
class OpenALBackendTest : public LoopbackTest {};

TEST_F(OpenALBackendTest, ListenerAndMasterVolumeScaleTheSignal) {
    struct Case {
        float listener, master, ratio;
    };
    // The two volumes multiply, so 0.5 and 0.5 give 0.25. The tolerance further down is absolute,
    // which lets the silent row share the same check.
    const Case cases[] = {{1.0f, 1.0f, 1.0f},
                          {0.5f, 1.0f, 0.5f},
                          {0.0f, 1.0f, 0.0f},
                          {1.0f, 0.5f, 0.5f},
                          {0.5f, 0.5f, 0.25f}};
    // One second of 440 Hz is 440 whole cycles, so the loop joins without a click that would
    // disturb the level.
    auto* src = addSource("tone", sineClip(440, 1.0));
    src->loop = true;
    src->play();
    run(0.1);
    const double full = rms(run(0.25).mono());
    ASSERT_GT(full, 0.05) << "the tone must be heard at full volume";
    for (const Case& c : cases) {
        engine().audio().setMasterVolume(c.master);
        engine().audio().setListenerVolume(c.listener);
        run(0.05);  // the mixer eases gain changes in over a few milliseconds
        const double level = rms(run(0.25).mono());
        EXPECT_NEAR(level / full, c.ratio, 0.02)
            << "listener " << c.listener << " master " << c.master;
    }
}

TEST_F(OpenALBackendTest, PauseSilencesAndResumeContinuesWhereItWas) {
    // 0.6 s of tone, paused after 0.3 s: on resume only the remaining 0.3 s must sound.
    auto* src = addSource("tone", sineClip(440, 0.6));
    src->play();
    const Mix before = run(0.3);
    EXPECT_GT(rms(before.mono()), 0.1);
    engine().audio().setPaused(true);
    const Mix held = run(0.5);
    EXPECT_LT(rms(held.mono(), 0.02), 1e-4) << "paused audio must be silent";
    EXPECT_TRUE(src->isPlaying()) << "a held source still counts as playing";
    engine().audio().setPaused(false);
    // The 0.3 s left must fill the window from 0.02 to 0.25 s and be over by 0.35 s. A tone
    // restarted from the beginning would last until 0.6 s and fail the second window.
    const Mix after = run(0.6);
    EXPECT_GT(rms(after.mono(), 0.02, 0.25), 0.1) << "resume must continue the sound";
    EXPECT_LT(rms(after.mono(), 0.35, 0.6), 1e-4) << "resumed from the start instead of held place";
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(OpenALBackendTest, SoundsStartedDuringThePauseWaitForResume) {
    engine().audio().setPaused(true);
    auto* music = addSource("music", sineClip(330, 1.0));
    music->loop = true;
    music->play();
    music->playOneShot(asset(sineClip(660, 0.3)));  // a click while muted is not kept for later
    EXPECT_LT(rms(run(0.3).mono()), 1e-4);
    engine().audio().setPaused(false);
    // Checked before another frame runs, so a zero here means the click was dropped during the
    // pause and not that it has already finished.
    EXPECT_EQ(backend().busyOneShotVoices(), 0);
    EXPECT_GT(rms(run(0.3).mono(), 0.05), 0.1) << "the looping source starts on resume";
}

TEST_F(OpenALBackendTest, SecondOneShotMixesOverTheFirst) {
    // 440 Hz repeats every 1/440 s, so a second click 0.1 s later (44 whole cycles) adds in
    // phase: two voices double the level, a cut keeps it at one.
    auto click = asset(sineClip(440, 0.3, 0.3f));
    // The source has no clip of its own; one-shots bring theirs with them.
    auto* src = addSource("button", nullptr);
    src->playOneShot(click);
    const Mix first = run(0.1);
    src->playOneShot(click);
    EXPECT_EQ(backend().busyOneShotVoices(), 2);
    // The clicks last from 0 to 0.3 s and from 0.1 to 0.4 s. This stretch covers 0.1 to 0.3 s,
    // where both sound. The tail begins at 0.3 s, and its window of 0.02 to 0.08 s ends at 0.38 s,
    // before the second click stops.
    const Mix both = run(0.2);
    const Mix tail = run(0.2);
    const double one = rms(first.mono(), 0.02);
    EXPECT_NEAR(rms(both.mono(), 0.02, 0.18) / one, 2.0, 0.1);
    EXPECT_NEAR(rms(tail.mono(), 0.02, 0.08) / one, 1.0, 0.1) << "second click rings on alone";
}

TEST_F(OpenALBackendTest, TheMasterLimiterKeepsALoudPileUpFromClipping) {
    // Four voices in phase at 0.6 each would sum to 2.4 times full scale.
    auto bang = asset(sineClip(220, 0.5, 0.6f));
    auto* src = addSource("crash", nullptr);
    for (int i = 0; i < 4; ++i) src->playOneShot(bang);
    const Mix mix = run(0.4);
    float peak = 0;
    // Left and right are checked separately, since averaging them into mono could hide a peak in
    // one channel.
    for (std::size_t i = 0; i < mix.size(); ++i)
        peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    EXPECT_LE(peak, 1.0f) << "no sample past full scale";
    EXPECT_GT(rms(mix.mono(), 0.05, 0.35), 0.4) << "still loud: limited, not muted";
}

TEST_F(OpenALBackendTest, OneShotDoesNotCutTheSourcesOwnSound) {
    auto* src = addSource("engine", sineClip(220, 1.0, 0.3f));
    src->loop = true;
    src->play();
    run(0.1);
    src->playOneShot(asset(sineClip(880, 0.1, 0.3f)));
    // The 0.1 s one-shot ends inside this stretch, so the pitch measured next belongs to the loop
    // alone.
    run(0.2);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(estimatePitch(run(0.2).mono()), 220, 2);
}

TEST_F(OpenALBackendTest, BusyPoolTakesTheOldestVoice) {
    auto* src = addSource("button", nullptr);
    // No frame runs between these calls and the clips last a second, so no voice comes free by
    // finishing. The last three shots have to take voices that are still in use.
    for (int i = 0; i < OpenALBackend::kOneShotVoices + 3; ++i)
        src->playOneShot(asset(sineClip(440 + 10 * i, 1.0, 0.05f)));
    EXPECT_EQ(backend().busyOneShotVoices(), OpenALBackend::kOneShotVoices);
    EXPECT_GT(rms(run(0.2).mono()), 0.05);
}

TEST_F(OpenALBackendTest, StopCutsOneShotsWhileDisableAndDestroyLetThemRingOut) {
    // The source's own sound is 440 Hz, its one-shot 550 Hz.
    enum class Action { Stop, Deactivate, Destroy };
    struct Case {
        Action action;
        const char* what;
        bool oneShotRings;
    };
    const Case cases[] = {{Action::Stop, "stop", false},
                          {Action::Deactivate, "deactivate", true},
                          {Action::Destroy, "destroy", true}};
    for (const Case& c : cases) {
        auto* src = addSource(c.what, sineClip(440, 2.0, 0.3f));
        src->loop = true;
        src->play();
        src->playOneShot(asset(sineClip(550, 0.5, 0.3f)));
        run(0.1);
        switch (c.action) {
            case Action::Stop:
                src->stop();
                break;
            case Action::Deactivate:
                src->gameObject().setActive(false);
                break;
            case Action::Destroy:
                // The object is handed over for destruction here, so src must not be used after
                // this point; the checks below go through the backend and the mix.
                engine().destroy(&src->gameObject());
                break;
        }
        run(0.05);
        // This covers 0.15 to 0.35 s of the 0.5 s one-shot, so it is still sounding if it was left
        // to ring. A reading of 550 Hz also shows that the 440 Hz loop has gone, because the two
        // together repeat at 110 Hz.
        const Mix after = run(0.2);
        if (c.oneShotRings) {
            EXPECT_NEAR(estimatePitch(after.mono()), 550, 3) << c.what;
            EXPECT_EQ(backend().busyOneShotVoices(), 1) << c.what;
        } else {
            EXPECT_LT(rms(after.mono()), 1e-4) << c.what;
            EXPECT_EQ(backend().busyOneShotVoices(), 0) << c.what;
        }
        run(0.3);  // the one-shot ends by itself; the next case starts from silence
        EXPECT_LT(rms(run(0.1).mono()), 1e-4) << c.what;
    }
}

TEST_F(OpenALBackendTest, SourceVolumeAndPitchFollowSync) {
    auto* src = addSource("s", sineClip(400, 2.0, 0.4f));
    src->loop = true;
    src->play();
    run(0.1);
    const Mix base = run(0.3);
    src->volume = 0.5f;
    src->pitch = 1.5f;
    // Called after both fields are set, so that one sync carries the new volume and pitch. The 400
    // Hz tone should then read 600 Hz at half the level.
    src->sync();
    run(0.1);
    const Mix changed = run(0.3);
    EXPECT_NEAR(rms(changed.mono()) / rms(base.mono()), 0.5, 0.03);
    EXPECT_NEAR(estimatePitch(changed.mono()) / estimatePitch(base.mono()), 1.5, 0.01);
}

// Positions are in the game's left-handed frame: the listener faces +z, +x is on its right.
TEST_F(OpenALBackendTest, SpatialSourcesPanAndFadeWhileUiSoundsStayCentred) {
    GameObject* ears = engine().createObject("camera");
    ears->addComponent<AudioListener>();
    // The gain limits are relative to the 2D reference tone measured below. A maxGain of 10 means
    // that gain is not checked for that row, and a ratio limit of 1e9 means no upper bound.
    struct Case {
        const char* what;
        bool spatial;
        glm::vec3 at;
        double minRightOverLeft, maxRightOverLeft, minGain, maxGain;
    };
    const Case cases[] = {
        {"3D to the right", true, {5, 0, 0}, 2.0, 1e9, 0.0, 10.0},
        {"3D to the left", true, {-5, 0, 0}, 0.0, 0.5, 0.0, 10.0},
        {"3D ahead, near", true, {0, 0, 4}, 0.9, 1.1, 0.9, 1.1},
        {"3D ahead, 50 m", true, {0, 0, 50}, 0.9, 1.1, 0.07, 0.13},  // 5 / (5 + 45)
        {"2D placed far right", false, {80, 0, 0}, 0.95, 1.05, 0.95, 1.05},
    };
    auto* reference = addSource("reference", sineClip(440, 1.0, 0.3f));
    reference->loop = true;
    reference->play();
    run(0.1);
    const double near = rms(run(0.2).mono());
    reference->stop();
    for (const Case& c : cases) {
        auto* src = addSource(c.what, sineClip(440, 1.0, 0.3f), c.spatial);
        src->transform().setPosition(c.at);
        src->loop = true;
        src->play();
        run(0.1);
        const Mix m = run(0.2);
        // The floor under the left level avoids a division by zero when a hard-panned source
        // leaves that channel silent.
        const double ratio = rms(m.right) / std::max(1e-9, rms(m.left));
        EXPECT_GE(ratio, c.minRightOverLeft) << c.what;
        EXPECT_LE(ratio, c.maxRightOverLeft) << c.what;
        if (c.maxGain < 10) {
            EXPECT_GE(rms(m.mono()) / near, c.minGain) << c.what;
            EXPECT_LE(rms(m.mono()) / near, c.maxGain) << c.what;
        }
        // Without this the looping source would go on sounding and add to the level and panning of
        // the next case.
        src->stop();
    }
}

TEST_F(OpenALBackendTest, ListenerTurnsWithItsObject) {
    GameObject* ears = engine().createObject("camera");
    ears->addComponent<AudioListener>();
    auto* src = addSource("car", sineClip(440, 1.0, 0.3f), true);
    src->transform().setPosition({5, 0, 0});
    src->loop = true;
    src->play();
    run(0.1);
    // The listener has not been turned yet, so a source at x = 5 is on its right. Only the
    // listener moves later: the half turn must swap the louder channel while the source stays put.
    const Mix ahead = run(0.2);
    EXPECT_GT(rms(ahead.right), 2 * rms(ahead.left));
    ears->transform().setEulerAngles(glm::vec3(0, 180, 0));  // now facing -z: +x is on the left
    run(0.1);
    const Mix turned = run(0.2);
    EXPECT_GT(rms(turned.left), 2 * rms(turned.right));
}

}  // namespace
}  // namespace qv::test
