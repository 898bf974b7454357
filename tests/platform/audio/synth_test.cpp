// The sound generators and the clip loader over assets/sounds.
#include "platform/audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "loopback.h"
#include "platform/core/log.h"
#include "platform/scene/scene_loader.h"

namespace qv::test {
namespace {

using nlohmann::json;

// Checks the path from JSON parameters to samples. synthesiseClip() takes the parameters directly,
// loadSoundAsset() finds them by sound name, and the last test reaches the same assets through a
// scene's clip field. Success is a clip, and failure is an empty result plus an error text, so the
// rejection tests check both. The helpers here measure the samples: the highest absolute value,
// and the largest step between neighbours, which shows up a click at the loop point.
double peak(const std::vector<float>& s) {
    double m = 0;
    for (float v : s) m = std::max(m, double(std::abs(v)));
    return m;
}

// Largest jump between neighbouring samples, wrapping from the last sample to the first.
double largestStep(const std::vector<float>& s, bool wrap) {
    // With wrap set, the seam counts as one more step, so the result is at least the unwrapped
    // one. The samples must not be empty in that case, because front() and back() need an element.
    double m = 0;
    for (std::size_t i = 1; i < s.size(); ++i) m = std::max(m, double(std::abs(s[i] - s[i - 1])));
    return wrap ? std::max(m, double(std::abs(s.front() - s.back()))) : m;
}

TEST(Synth, EveryGameSoundSynthesisesCleanly) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    // The sounds the game names; each must exist and make a usable clip.
    const char* names[] = {"engine", "skid",    "thump", "whoosh", "swell",    "beep",
                           "horn",   "fanfare", "fail",  "click",  "menu_tune"};
    for (const char* n : names) {
        std::string error;
        auto clip = loadSoundAsset(n, error);
        ASSERT_TRUE(clip) << n << ": " << error;
        EXPECT_EQ(clip->name, n);
        EXPECT_GT(clip->length(), 0.01) << n;
        EXPECT_LT(clip->length(), 10.0) << n;
        // This has to be tested on its own: peak() keeps its old maximum when compared with a NaN,
        // so a broken sample would slip past the volume check. ASSERT stops at the first one
        // instead of reporting thousands.
        for (float v : clip->samples) ASSERT_TRUE(std::isfinite(v)) << n;
        // The parameter file is read a second time here, apart from the loader, to learn what the
        // clip should be. Its peak must equal the file's volume, or 0.8 where none is given, so
        // the samples have to be scaled to that level.
        const json params =
            json::parse(std::ifstream(std::string(QV_SOURCE_ASSETS) + "/sounds/" + n + ".json"));
        EXPECT_NEAR(peak(clip->samples), params.value("volume", 0.8), 1e-4) << n;
        // Tonal loops must wrap without a click: the seam is no bigger than the clip's own
        // steps. (Rough noise hides a seam from this measure; see the smooth-noise case below.)
        if (params["type"] == "engine" ||
            (params["type"] == "notes" && params.value("loop", false)))
            EXPECT_LE(largestStep(clip->samples, true),
                      1.05 * largestStep(clip->samples, false) + 1e-6)
                << n;
    }
}

TEST(Synth, LoopedNoiseWrapsWithoutASeam) {
    // Noise this smooth moves little between samples, so any jump at the wrap would stand out.
    const json p = {{"type", "noise"}, {"duration", 1.0}, {"lowpass", 60},
                    {"highpass", 5},   {"loop", true},    {"seed", 9}};
    // The seam may be at most 5 per cent larger than the biggest step inside the clip. Because the
    // filter keeps those steps small, ends that do not meet would exceed it.
    std::string e;
    auto clip = synthesiseClip(p, "smooth", e);
    ASSERT_TRUE(clip) << e;
    EXPECT_NEAR(clip->length(), 1.0, 0.01);
    EXPECT_LE(largestStep(clip->samples, true), 1.05 * largestStep(clip->samples, false));
}

TEST(Synth, ToneGeneratorsHitTheirFrequencyAndLength) {
    struct Case {
        json params;
        double hz, seconds;
    };
    // The sample rate is set to kRate because estimatePitch() assumes it. In the notes row a
    // frequency of 0 is a rest: 0.4 s of 330 Hz and 0.1 s of silence make 0.5 s. The pitch is
    // measured on the opening stretch, before the rest begins.
    const Case cases[] = {
        {{{"type", "beep"}, {"freq", 880}, {"duration", 0.15}, {"sampleRate", kRate}}, 880, 0.15},
        {{{"type", "beep"},
          {"freq", 220},
          {"duration", 0.5},
          {"wave", "square"},
          {"sampleRate", kRate}},
         220,
         0.5},
        {{{"type", "engine"}, {"freq", 55}, {"duration", 1.0}, {"sampleRate", kRate}}, 55, 1.0},
        {{{"type", "notes"}, {"notes", {{330, 0.4}, {0, 0.1}}}, {"sampleRate", kRate}}, 330, 0.5},
    };
    for (const Case& c : cases) {
        std::string error;
        auto clip = synthesiseClip(c.params, "t", error);
        ASSERT_TRUE(clip) << error;
        EXPECT_NEAR(clip->length(), c.seconds, 0.01) << c.params.dump();
        // A ratio keeps the tolerance at 1 per cent for high and low tones alike: 8.8 Hz at 880
        // but 0.55 Hz at 55.
        EXPECT_NEAR(estimatePitch(clip->samples) / c.hz, 1.0, 0.01) << c.params.dump();
    }
}

TEST(Synth, SameParametersGiveTheSameSamples) {
    const json p = {{"type", "noise"}, {"duration", 0.3}, {"seed", 4}};
    std::string e;
    // The two clips differ in name alone, so equal samples also show that the name has no
    // influence on the noise.
    auto a = synthesiseClip(p, "a", e), b = synthesiseClip(p, "b", e);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->samples, b->samples);
    auto other = synthesiseClip({{"type", "noise"}, {"duration", 0.3}, {"seed", 5}}, "c", e);
    EXPECT_NE(a->samples, other->samples) << "the seed must change the noise";
}

TEST(Synth, BadParametersAreReportedWithTheirName) {
    struct Case {
        json params;
        const char* mention;
    };
    // Mention is a piece of text the error must contain. The row with a word for a frequency
    // expects the sound's own name, which is the 'x' passed in below.
    const Case cases[] = {
        {{{"freq", 880}}, "type"},
        {{{"type", "kazoo"}}, "kazoo"},
        {{{"type", "beep"}, {"duration", 0}}, "duration"},
        {{{"type", "beep"}, {"duration", 600}}, "duration"},
        {{{"type", "beep"}, {"freq", 30000}}, "frequency"},
        {{{"type", "beep"}, {"wave", "wobbly"}}, "wobbly"},
        {{{"type", "beep"}, {"freq", "high"}}, "sound 'x'"},
        {{{"type", "horn"}, {"freqs", json::array()}}, "freqs"},
        {{{"type", "notes"}}, "notes"},
        {{{"type", "beep"}, {"sampleRate", 100}}, "sampleRate"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(synthesiseClip(c.params, "x", error)) << c.params.dump();
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
}

// Numbers that once went straight into a sample count, a seed or a gain: a negative release
// became a size_t, a sample rate of 1e12 an int. Each is refused, naming the parameter.
TEST(Synth, NumbersOutOfRangeAreRefusedBeforeAnySampleIsMade) {
    // NaN compares false with both ends of a range, so a check that looks for values too low or
    // too high lets it through. That is why it has rows of its own beside the infinities.
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        json params;
        const char* mention;
    };
    // One note, 440 Hz for 0.2 s. The arrays are spelled out because braces around a single
    // element can be read as a copy of that element, which would lose the outer list.
    const json tune = json::array({json::array({440, 0.2})});
    // Some rows hold values that look fine alone. Each harmonic of 1e308 is finite, but their sum
    // overflows a double. An engine at 0.05 Hz has a cycle of 20 s, so the 30 s asked for is one
    // and a half cycles, and rounding up to two would make 40 s.
    const Case cases[] = {
        {{{"type", "sweep"}, {"release", -6}}, "'release'"},
        {{{"type", "sweep"}, {"attack", -0.1}}, "'attack'"},
        {{{"type", "beep"}, {"release", nan}}, "'release'"},
        {{{"type", "beep"}, {"attack", 1e300}}, "'attack'"},
        {{{"type", "horn"}, {"release", -inf}}, "'release'"},
        {{{"type", "noise"}, {"attack", -1}}, "'attack'"},
        {{{"type", "notes"}, {"notes", tune}, {"noteRelease", -0.5}}, "'noteRelease'"},
        {{{"type", "notes"}, {"notes", tune}, {"gap", inf}}, "'gap'"},
        {{{"type", "noise"}, {"seed", -1}}, "'seed'"},
        {{{"type", "click"}, {"seed", 1e12}}, "'seed'"},
        {{{"type", "thump"}, {"seed", nan}}, "'seed'"},
        {{{"type", "beep"}, {"sampleRate", 1e12}}, "sampleRate"},
        {{{"type", "beep"}, {"sampleRate", nan}}, "sampleRate"},
        {{{"type", "beep"}, {"sampleRate", -44100}}, "sampleRate"},
        {{{"type", "beep"}, {"volume", nan}}, "'volume'"},
        {{{"type", "sweep"}, {"noise", nan}}, "'noise'"},
        {{{"type", "thump"}, {"click", inf}}, "'click'"},
        {{{"type", "horn"}, {"vibrato", nan}}, "'vibrato'"},
        {{{"type", "horn"}, {"lowpass", -5}}, "'lowpass'"},
        {{{"type", "noise"}, {"sweepTo", 1e300}}, "'sweepTo'"},
        {{{"type", "noise"}, {"wobble", nan}}, "'wobble'"},
        {{{"type", "engine"}, {"harmonics", {1e308, 1e308}}}, "'harmonics'"},
        {{{"type", "beep"}, {"freq", nan}}, "frequency"},
        {{{"type", "beep"}, {"duration", inf}}, "'duration'"},
        // Whole cycles of a pitch this low would last hours (and gigabytes of samples).
        {{{"type", "engine"}, {"freq", 0.0001}}, "'freq'"},
        {{{"type", "engine"}, {"freq", 0.05}, {"duration", 30}}, "longer than 30 seconds"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(synthesiseClip(c.params, "x", error)) << c.params.dump();
        EXPECT_NE(error.find(c.mention), std::string::npos) << c.params.dump() << ": " << error;
    }
}

// The edges of those ranges still make sound: no fade at all, and gains past 1 brought to 1.
TEST(Synth, NumbersAtTheEdgesOfTheirRangesStillMakeSound) {
    // Fades of 30 s are far longer than their 0.1 s clip, and 4294967295 is the largest 32-bit
    // seed. The engine row is the counterpart of the refused one above: at 0.04 Hz one whole cycle
    // is exactly 25 s, which stays under the limit.
    const json cases[] = {
        {{"type", "sweep"}, {"attack", 0}, {"release", 0}},
        {{"type", "beep"}, {"duration", 0.1}, {"attack", 30}, {"release", 30}},
        {{"type", "noise"}, {"seed", 4294967295.0}, {"duration", 0.1}},
        {{"type", "sweep"}, {"noise", 7}, {"volume", 3}},
        {{"type", "beep"}, {"sampleRate", 8000}},
        {{"type", "engine"}, {"freq", 0.04}, {"duration", 25}},
    };
    for (const json& p : cases) {
        std::string error;
        auto clip = synthesiseClip(p, "edge", error);
        ASSERT_TRUE(clip) << p.dump() << ": " << error;
        // An empty clip would pass the two checks below, since there would be nothing to loop over
        // and the peak would be 0.
        ASSERT_FALSE(clip->samples.empty()) << p.dump();
        for (float v : clip->samples) ASSERT_TRUE(std::isfinite(v)) << p.dump();
        EXPECT_LE(peak(clip->samples), 1.0 + 1e-6) << p.dump();
    }
}

TEST(Synth, SoundNamesCannotLeaveTheSoundsFolder) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    // These must be refused for their spelling, not because nothing was found. "click.json" shows
    // that a dot is enough, even though the click sound itself exists.
    for (const char* n : {"../scenes/build", "/etc/passwd", "click.json", "", "a b"}) {
        std::string error;
        EXPECT_FALSE(loadSoundAsset(n, error)) << n;
        EXPECT_NE(error.find("must be letters"), std::string::npos) << error;
    }
    std::string error;
    // A well-formed name gets past the spelling check and fails at the lookup, with a different
    // message.
    EXPECT_FALSE(loadSoundAsset("no_such_sound", error));
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

TEST(Synth, SceneClipFieldsLoadSoundAssets) {
    // The scene names its component by the text "AudioSource", so the types must be registered
    // before it is parsed.
    registerAllTypes();
    Assets::setRoot(QV_SOURCE_ASSETS);
    Engine engine;
    auto scene = [](const char* clip) {
        return json{
            {"objects",
             {{{"id", "button"},
               {"name", "button"},
               {"components", {{{"type", "AudioSource"}, {"fields", {{"clip", clip}}}}}}}}}};
    };
    std::string error;
    auto spec = parseSceneJson(scene("click"), "menu.json", "menu", error);
    ASSERT_TRUE(spec) << error;
    // Parsing yields a description of the scene, and the objects come into being here. The clip
    // must by then be a loaded one with samples, not just a name.
    auto objects = buildScene(engine, *spec);
    ASSERT_EQ(objects.size(), 1u);
    auto* src = objects[0]->getComponent<AudioSource>();
    ASSERT_TRUE(src && src->clip);
    EXPECT_EQ(src->clip->name, "click");
    EXPECT_GT(src->clip->samples.size(), 100u);

    // Cleared so that the searches below cannot match text left from the first parse.
    error.clear();
    // A missing sound already fails the parse, before there are objects to build, and the message
    // must name both the field and the sound.
    EXPECT_FALSE(parseSceneJson(scene("no_such_sound"), "menu.json", "menu", error));
    EXPECT_NE(error.find("'clip'"), std::string::npos) << error;
    EXPECT_NE(error.find("no_such_sound"), std::string::npos) << error;
}

}  // namespace
}  // namespace qv::test
