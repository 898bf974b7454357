// The real binary drives scene1 headless with the AI at the wheel and dumps its state every half
// second: the boost and slow-motion zones, the rear camera and the stunt counter seen from outside.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/binary_run.h"

namespace qv {
namespace {

using namespace e2e;

class Scene1Run : public ::testing::Test {
protected:
    void SetUp() override { dir_ = freshTestDir(); }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `seconds` of play as half-second slices, each followed by a dump; returns the dumps.
    std::vector<Json> playWithDumps(int halfSeconds) {
        std::ofstream script(dir_ / "run.jsonl");
        for (int i = 0; i < halfSeconds; ++i)
            script << R"({"step":"frames","count":30})"
                   << "\n"
                   << Json{{"step", "dump"}, {"file", dumpPath(i)}}.dump() << "\n";
        script.close();
        const std::string args = "--headless --scene scene1 --level 1 --autodrive --data-dir " +
                                 quoted(dir_.string()) + " --assets " + quoted(QV_SOURCE_ASSETS) +
                                 " --script " + quoted((dir_ / "run.jsonl").string());
        const BinaryRun r = runBinary(dir_, args, {.mergeOutput = true});
        EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
        std::vector<Json> dumps;
        for (int i = 0; i < halfSeconds; ++i) {
            if (!fs::exists(dumpPath(i))) break;
            dumps.push_back(readJson(dumpPath(i)));
        }
        return dumps;
    }
    std::string dumpPath(int i) const {
        return (dir_ / ("d" + std::to_string(i) + ".json")).string();
    }
    static const Json* object(const Json& d, const std::string& path) { return dumpObject(d, path); }
    static int stunt(const Json& d) {
        return std::stoi((*object(d, "hud/stuntText"))["text"].get<std::string>());
    }

    fs::path dir_;
};

TEST_F(Scene1Run, TheCourseSlowsTimeForTheJumpBoostsOnceAndScoresTheAirTime) {
    const std::vector<Json> dumps = playWithDumps(190);
    ASSERT_EQ(dumps.size(), 190u);

    // The boost pad is there at the start and gone after the car has been over it.
    EXPECT_NE(object(dumps.front(), "Course/boostZone"), nullptr);
    EXPECT_EQ(object(dumps.back(), "Course/boostZone"), nullptr);

    // Slow motion: 0.4 for a stretch, then 1 again; the stunt counter climbs over the jump.
    int firstSlow = -1, backToNormal = -1;
    for (int i = 0; i < int(dumps.size()); ++i) {
        const double scale = dumps[i]["timeScale"];
        if (scale == 0.4 && firstSlow < 0) firstSlow = i;
        if (firstSlow >= 0 && backToNormal < 0 && scale == 1.0) backToNormal = i;
    }
    ASSERT_GE(firstSlow, 0) << "never in slow motion";
    ASSERT_GT(backToNormal, firstSlow) << "slow motion never ended";
    // 2 game seconds at 0.4 are 5 real seconds: about ten half-second slices.
    EXPECT_GE(backToNormal - firstSlow, 9);
    EXPECT_LE(backToNormal - firstSlow, 11);
    EXPECT_GT(stunt(dumps[backToNormal + 1]), stunt(dumps[firstSlow]) + 8 * 30)
        << "the jump in slow motion scores its air time";

    // A car reached the rear-camera zone: the rear view is on for the rest of the run.
    const Json* rear = object(dumps.back(), "MainCameraRig/rearView");
    ASSERT_NE(rear, nullptr);
    EXPECT_TRUE((*rear)["active"].get<bool>());
    EXPECT_FALSE((*object(dumps.front(), "MainCameraRig/rearView"))["active"].get<bool>());

    // The clock ran from the start and held once the level was complete.
    EXPECT_EQ(dumps.back()["timeScale"], 0.0);
    EXPECT_EQ((*object(dumps.back(), "hud/clockText"))["text"],
              (*object(dumps[dumps.size() - 2], "hud/clockText"))["text"]);
    EXPECT_EQ(stunt(dumps.back()), stunt(dumps[dumps.size() - 2])) << "held while complete";
}

}  // namespace
}  // namespace qv
