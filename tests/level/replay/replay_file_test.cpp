// A recorded run must read back bit for bit (a replay is only worth anything if every input is
// exactly the one the car drove by), refuse files it cannot play with one clear line, and its
// ghost track must come back close to where the car was.
#include "level/replay/replay_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "game_data/course_info.h"
#include "platform/core/assets.h"

namespace qv {
namespace {

// Compares bytes because == calls -0.0 and 0.0 equal, and the sample holds a -0.0 whose sign must
// survive.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Fills every field the tests compare. The refusal cases search the written text for some of these
// values, such as level 3 and the count of 801 steps (300 + 500 + 1), so a change here has to be
// made there too.
Replay sampleReplay() {
    Replay r;
    r.version = "1.2.3";
    r.level = 3;
    r.scene = "scene3";
    r.car = 5;
    r.course = "course3";
    r.seed = 303;
    r.dataHash = 0xfedcba9876543210ull;
    // Clock values with full double precision: written with fewer digits, they would fail the
    // exact comparison after reading.
    r.start = {93.49999999999471, 99.49999999999564, -1.0408340855860843e-17, 0.4};
    r.frames = {1.0 / 60, 1.0 / 60, 1.0 / 60, 0.0171234, 1.0 / 3, 1.0 / 60};
    // Keys: long runs of whole values; a driver: a new value every step, odd floats among them.
    for (int i = 0; i < 300; ++i) r.steps.push_back({1, 0, i < 100 ? -1.0f : 0.0f, 0, true});
    // The fixed seed gives the same steps on each run, so a failing step number can be found
    // again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-1, 1);
    for (int i = 0; i < 500; ++i)
        r.steps.push_back({any(rng), std::abs(any(rng)), any(rng), 0, false});
    // The awkward floats: negative zero, the smallest subnormal, a tiny normal value and the
    // largest float below 1.
    r.steps.push_back({-0.0f, std::numeric_limits<float>::denorm_min(), 1e-30f,
                       std::nextafter(1.0f, 0.0f), true});
    r.timeMs = 84000;
    r.stunt = 5960;
    return r;
}

TEST(ReplayFile, ARecordedRunReadsBackBitForBit) {
    const Replay r = sampleReplay();
    const std::string text = replayToJson(r);
    Replay back;
    std::string error;
    ASSERT_TRUE(replayFromJson(text, back, error)) << error;
    EXPECT_EQ(back.version, r.version);
    EXPECT_EQ(back.level, r.level);
    EXPECT_EQ(back.scene, r.scene);
    EXPECT_EQ(back.car, r.car);
    EXPECT_EQ(back.course, r.course);
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.dataHash, r.dataHash);
    EXPECT_EQ(back.start.time, r.start.time);
    EXPECT_EQ(back.start.realTime, r.start.realTime);
    EXPECT_EQ(back.start.accumulator, r.start.accumulator);
    EXPECT_EQ(back.start.timeScale, r.start.timeScale);
    EXPECT_EQ(back.frames, r.frames);
    EXPECT_EQ(back.timeMs, r.timeMs);
    EXPECT_EQ(back.stunt, r.stunt);
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the length
    // of one.
    ASSERT_EQ(back.steps.size(), r.steps.size());
    for (std::size_t i = 0; i < r.steps.size(); ++i) {
        const DrivenStep &a = r.steps[i], &b = back.steps[i];
        ASSERT_TRUE(sameBits(a.throttle, b.throttle) && sameBits(a.brake, b.brake) &&
                    sameBits(a.steer, b.steer) && sameBits(a.handbrake, b.handbrake) &&
                    a.byPlayer == b.byPlayer)
            << "step " << i;
    }
    EXPECT_EQ(replayToJson(back), text) << "written again, the same bytes";
    // The 300 key steps are a handful of runs: a run on the keys stays small.
    Replay keys = r;
    // Keeps just the key steps and drops the random ones. Steering is then one run of 100 values
    // and one of 200, and every other input a single run.
    keys.steps.resize(300);
    EXPECT_LT(replayToJson(keys).size(), 1000u);
}

TEST(ReplayFile, AFileItCannotPlayIsRefusedWithOneLine) {
    const std::string good = replayToJson(sampleReplay());
    // Changes one spot in an otherwise good file, so a refusal can only come from that change. The
    // EXPECT_NE names the text that was not found if the written format ever changes.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    // Each damaged text is paired with words its error must contain. The cases run from text that
    // is no replay at all, through an unknown format number, to a count one higher than the steps
    // present, an unreadable input value and a level of the wrong type.
    const std::pair<std::string, const char*> cases[] = {
        {"", "not a replay"},
        {"{\"car\": 1}", "not a replay"},
        {good.substr(0, good.size() / 2), "not a replay"},
        {replaced("\"replay\":1", "\"replay\":2"), "format 2"},
        {replaced("\"count\":801", "\"count\":802"), "damaged"},
        {replaced("\"handbrake\":\"0*", "\"handbrake\":\"x*"), "damaged"},
        {replaced("\"level\":3", "\"level\":\"three\""), "not a whole replay"},
    };
    for (const auto& [text, says] : cases) {
        Replay r;
        std::string error;
        EXPECT_FALSE(replayFromJson(text, r, error)) << text.substr(0, 80);
        EXPECT_NE(error.find(says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST(ReplayFile, AReplayFitsOnlyTheVersionAndCourseDataItWasDrivenOn) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    forgetCourseInfo();
    Replay r = sampleReplay();
    const CourseInfo* course = courseInfo(3);
    ASSERT_NE(course, nullptr);
    // Replaces the sample's made-up hash with the real one of level 3, so the replay fits at first
    // and each check after that spoils a single thing.
    r.dataHash = course->dataHash;
    std::string error;
    EXPECT_TRUE(replayFitsThisGame(r, "1.2.3", error)) << error;
    EXPECT_FALSE(replayFitsThisGame(r, "1.2.4", error));
    EXPECT_NE(error.find("version 1.2.3"), std::string::npos) << error;
    // Flips only the lowest bit: the hash must match exactly.
    r.dataHash ^= 1;
    EXPECT_FALSE(replayFitsThisGame(r, "1.2.3", error));
    EXPECT_NE(error.find("other course data"), std::string::npos) << error;
    // The hash is put right again so that the course name is the only thing left to object to.
    r.dataHash = course->dataHash;
    r.course = "course4";
    EXPECT_FALSE(replayFitsThisGame(r, "1.2.3", error)) << "a course file other than the level's";
}

TEST(GhostTrack, PosesComeBackWithinACentimetre) {
    GhostTrack g;
    g.car = 2;
    g.dataHash = 42;
    // The turn goes up to 4.9 radians, past half a circle, so the later quaternions have a
    // negative w.
    for (int i = 0; i < 50; ++i) {
        g.positions.emplace_back(i * 1.2345f, 3.0f + i * 0.01f, -i * 7.777f);
        g.rotations.push_back(glm::angleAxis(i * 0.1f, glm::normalize(glm::vec3(0.2f, 1, 0.1f))));
    }
    GhostTrack back;
    std::string error;
    ASSERT_TRUE(ghostFromJson(ghostToJson(g), back, error)) << error;
    EXPECT_EQ(back.car, 2);
    EXPECT_EQ(back.dataHash, 42u);
    ASSERT_EQ(back.positions.size(), g.positions.size());
    for (std::size_t i = 0; i < g.positions.size(); ++i) {
        EXPECT_LE(glm::length(back.positions[i] - g.positions[i]), 0.01f) << i;
        // A quaternion and its negative are the same rotation, hence the absolute value. A product
        // of 0.9999 allows an error of about 1.6 degrees.
        EXPECT_GT(std::abs(glm::dot(back.rotations[i], g.rotations[i])), 0.9999f) << i;
    }
    // Well-formed JSON with the ghost mark but no poses must still be refused.
    EXPECT_FALSE(ghostFromJson("{\"ghost\": 1}", back, error));
}

}  // namespace
}  // namespace qv
