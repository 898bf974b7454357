// The game binary, headless: scripted throttle and steer for the player's car, and --autodrive.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "e2e/binary_run.h"

namespace {

using namespace qv::e2e;

// Status starts at -1 and dump as null JSON, so a run that wrote no dump file is told apart from
// one whose state could be read.
struct GameRun {
    int status = -1;
    Json dump;
    std::string err;
};

// Runs the binary once in a directory named after the test, with an optional step script. The dump
// is read back only if the run wrote one, so callers check status before they look into it.
GameRun runGame(const std::string& name, const std::string& args, const std::string& script = {}) {
    const fs::path dir = freshDir("drive-" + name);
    // --verbose: the checks read the information lines of the log from stderr.
    std::string words = "--headless --verbose --assets " + quoted(std::string(QV_TEST_FIXTURES) + "/drive") +
                        " --scene drive --data-dir " + quoted(dir.string()) + " --dump " +
                        quoted((dir / "dump.json").string()) + " " + args;
    if (!script.empty()) {
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the binary opens it.
        std::ofstream(dir / "script.jsonl") << script;
        words += " --script " + quoted((dir / "script.jsonl").string());
    }
    const BinaryRun run = runBinary(dir, words);
    GameRun r;
    r.status = run.status;
    r.err = run.err;
    if (fs::exists(dir / "dump.json")) r.dump = Json::parse(readText(dir / "dump.json"), nullptr, false);
    return r;
}

// Finds the first body with this path and returns a copy. No match gives null JSON, which the
// callers' is_object() checks turn into a clear failure.
Json body(const Json& dump, const std::string& path) {
    for (const Json& b : dump["physics"]["bodies"])
        if (b["path"] == path) return b;
    return {};
}

TEST(RunnerDriving, ScriptHoldsThrottleAndSteerForThePlayersCar) {
    // An axis keeps its value until it is set again, so the throttle is still held while the car
    // steers. The script lasts 1 + 3 + 1.5 = 5.5 seconds, and more than 250 physics steps must fit
    // into it.
    const GameRun r = runGame("script_drive", "",
                              "{\"step\":\"wait\",\"seconds\":1}\n"
                              "{\"step\":\"axis\",\"name\":\"throttle\",\"value\":1}\n"
                              "{\"step\":\"wait\",\"seconds\":3}\n"
                              "{\"step\":\"axis\",\"name\":\"steer\",\"value\":1}\n"
                              "{\"step\":\"wait\",\"seconds\":1.5}\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Json car = body(r.dump, "PlayerCar");
    ASSERT_TRUE(car.is_object()) << r.dump.dump();
    EXPECT_GT(car["position"][2].get<float>(), 15.0f);  // went forward
    EXPECT_GT(car["position"][0].get<float>(), 2.0f);   // then right
    EXPECT_GT(r.dump["physics"]["steps"].get<long>(), 250);
}

TEST(RunnerDriving, AutodriveFollowsTheWaypointsObject) {
    const GameRun r = runGame("autodrive", "--autodrive --seconds 30");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("autodrive: driving 'PlayerCar' along 4 waypoints"), std::string::npos)
        << r.err;
    const Json car = body(r.dump, "PlayerCar");
    ASSERT_TRUE(car.is_object());
    const float x = car["position"][0], z = car["position"][2];
    // Somewhere on the 40 x 50 m loop, not at the start.
    EXPECT_GT(std::hypot(x, z), 5.0f);
    // Distance to the nearest of the four lines the loop's sides lie on. A car at x 38, z 20 gives
    // min(38, 2, 20, 30) = 2 and passes; one in the middle at x 20, z 15 gives 20 and fails.
    const float toEdge =
        std::min({std::abs(x - 0), std::abs(x - 40), std::abs(z - 40), std::abs(z + 10)});
    EXPECT_LT(toEdge, 8.0f);
    // The lines above have no ends: at x 90, z 40 the distance is still 0. Bounding x rejects a
    // car that ran on past a corner that way.
    EXPECT_GT(x, -10.0f);
    EXPECT_LT(x, 50.0f);
}

}  // namespace
