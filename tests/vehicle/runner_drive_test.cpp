// The game binary, headless: scripted throttle and steer for the player's car, and --autodrive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Launches the game binary on the drive scene, waits for it to end, then checks where the car
// finished from the physics bodies in its JSON dump. runGame collects exit status, dump and stderr
// into one result, and body picks a single entry out of the dump by path. The tests assert the
// status before they look at the dump, because a failed run may leave it null or unparsable.
struct GameRun {
    int status = -1;
    Json dump;
    std::string err;
};

GameRun runGame(const std::string& name, const std::string& args, const std::string& script = {}) {
    const fs::path dir = fs::path(QV_BUILD_DIR) / "test_runs" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    // --verbose: the checks read the information lines of the log from stderr.
    std::string cmd = std::string(QV_BINARY) + " --headless --verbose --assets " +
                      QV_TEST_FIXTURES + "/drive --scene drive --data-dir " + dir.string() +
                      " --dump " + (dir / "dump.json").string() + " " + args;
    if (!script.empty()) {
        std::ofstream(dir / "script.jsonl") << script;
        cmd += " --script " + (dir / "script.jsonl").string();
    }
    // Only stderr goes to a file, so the log can be searched after the process has exited.
    cmd += " 2>" + (dir / "stderr.txt").string();
    GameRun r;
    r.status = std::system(cmd.c_str());
    std::ifstream d(dir / "dump.json");
    // With exceptions off, malformed JSON gives a discarded value instead of throwing; a missing
    // file leaves dump null.
    if (d) r.dump = Json::parse(d, nullptr, false);
    std::stringstream e;
    e << std::ifstream(dir / "stderr.txt").rdbuf();
    r.err = e.str();
    return r;
}

// Returns a null value when no body has this path, so callers check is_object() before indexing.
Json body(const Json& dump, const std::string& path) {
    for (const Json& b : dump["physics"]["bodies"])
        if (b["path"] == path) return b;
    return {};
}

TEST(RunnerDriving, ScriptHoldsThrottleAndSteerForThePlayersCar) {
    // Neither axis is set back to 0, so the car is expected to steer with the throttle still on.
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
    // The waits add up to 5.5 s, so 250 steps means about 45 per second.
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
    // Distance to the nearest of the lines x = 0, x = 40, z = 40 and z = -10. At (38, 20) it is 2
    // and passes; at the loop's centre (20, 15) it is 20 and fails.
    const float toEdge =
        std::min({std::abs(x - 0), std::abs(x - 40), std::abs(z - 40), std::abs(z + 10)});
    EXPECT_LT(toEdge, 8.0f);
    // The lines have no ends: (100, 40) gives toEdge 0, and only the x bounds reject it.
    EXPECT_GT(x, -10.0f);
    EXPECT_LT(x, 50.0f);
}

}  // namespace
