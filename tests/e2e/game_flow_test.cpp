// The real binary, headless, driven by a script that clicks the real buttons: from launch
// through the garage and level selection into a level that the autodrive finishes, then back
// to the main menu for a rewarded video. Read back from outside: store, analytics, log, dump.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/binary_run.h"
#include "platform/storage/sqlite_store.h"

namespace qv {
namespace {

using namespace e2e;

// Each test writes its steps to script.jsonl, runs the binary once on that script, and then judges
// the files and output the run left in the test's folder. That folder, dir_, is the only state the
// helpers share. The script must be written before run, and the readers are of use only after run
// has returned. Steps such as dumpTo freeze the state in mid-run, so one run can be checked at
// several moments.
class GameFlowRun : public ::testing::Test {
protected:
    void SetUp() override { dir_ = freshTestDir(); }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes one step per line: dump() without an indent puts no line breaks inside an object. The
    // stream closes on return, so the file is complete before run starts the binary. A second call
    // replaces the earlier script.
    void script(const std::vector<Json>& steps) {
        std::ofstream out(dir_ / "script.jsonl");
        for (const Json& s : steps) out << s.dump() << "\n";
    }
    // Returns the exit status. Each extra argument is quoted on its own, so a path with spaces
    // stays one word. The merged output ends up in out.txt, which output() reads.
    int run(const std::vector<std::string>& args) {
        // --verbose: the checks read the log's information lines from the output.
        std::string words = "--headless --verbose --data-dir " + quoted(dir_.string()) + " --assets " +
                            quoted(QV_SOURCE_ASSETS) + " --script " +
                            quoted((dir_ / "script.jsonl").string());
        for (const auto& a : args) words += " " + quoted(a);
        return runBinary(dir_, words, {.mergeOutput = true}).status;
    }
    std::string output() const { return readText(dir_ / "out.txt"); }
    std::vector<Json> analytics() const { return readJsonLines(dir_ / "analytics.jsonl"); }
    Json dump(const std::string& name) const { return readJson(dir_ / name); }
    // Null when the dump has no object at that path, which is how the tests prove that the reel's
    // cover is gone. The callers keep the dump in a named constant while they use the pointer.
    static const Json* object(const Json& d, const std::string& path) { return dumpObject(d, path); }
    static Json click(const std::string& path) { return {{"step", "click"}, {"object", path}}; }
    static Json waitScene(const std::string& s, double timeout = 10) {
        return {{"step", "wait_scene"}, {"scene", s}, {"timeout", timeout}};
    }
    static Json wait(double s) { return {{"step", "wait"}, {"seconds", s}}; }
    Json dumpTo(const std::string& name) const {
        return {{"step", "dump"}, {"file", (dir_ / name).string()}};
    }

    fs::path dir_;
};

// The level the run picks and the scene the catalogue gives it.
constexpr const char* kLevelButton = "SelectCanvas/View1/Level10";
// Must agree with the button above and the scene below: the click picks the level, while this
// number is what the analytics events are checked against.
constexpr int kLevel = 10;
constexpr const char* kLevelScene = "scene5";

TEST_F(GameFlowRun, LaunchToAFinishedLevelAndARewardedVideo) {
    script({waitScene("mainmenu"),
            wait(3.6),
            click("MenuCanvas/MenuPanel/PlayButton"),
            waitScene("garage"),
            {{"step", "frames"}, {"count", 2}},
            click("GarageCanvas/RightArrow"),
            click("GarageCanvas/RightArrow"),
            click("GarageCanvas/RightArrow"),
            click("GarageCanvas/NextButton"),
            waitScene("levelselection"),
            {{"step", "frames"}, {"count", 2}},
            click(kLevelButton),
            waitScene("loading"),
            dumpTo("loading.json"),
            waitScene(kLevelScene, 3),
            dumpTo("level.json"),
            {{"step", "wait_outcome"}, {"timeout", 140}},
            dumpTo("finished.json"),
            click("panels/completepanel/box/completeMenu"),
            waitScene("mainmenu"),
            wait(3.6),
            click("MenuCanvas/MenuPanel/RewardedButton"),
            {{"step", "frames"}, {"count", 2}},
            dumpTo("reel.json"),
            wait(5.2),
            dumpTo("end.json")});
    // Fatal, because the checks below read dumps that exist only if the script got as far as
    // writing them.
    ASSERT_EQ(run({"--autodrive", "--online", "--video-ad-result", "finished"}), 0) << output();

    const Json loading = dump("loading.json");
    // Three clicks on the right arrow lead from car 1 to car 4. The choice must be in the store by
    // the loading scene, since the level then activates car4 and not car1.
    EXPECT_EQ(loading["store"]["car"], 4);
    const Json level = dump("level.json");
    ASSERT_NE(object(level, "car4"), nullptr);
    EXPECT_TRUE((*object(level, "car4"))["activeInHierarchy"].get<bool>());
    EXPECT_FALSE((*object(level, "car1"))["activeInHierarchy"].get<bool>());
    EXPECT_EQ(level["render"]["sky"], "snowskybox1");  // level 10's theme on scene5
    EXPECT_NE(output().find("autodrive: driving 'car4'"), std::string::npos);
    // The loading scene holds for one second of real time, give or take three frames at 60 a
    // second, which is 0.05 s.
    EXPECT_NEAR(level["realtime"].get<double>() - loading["realtime"].get<double>(), 1.0,
                3.0 / 60.0);

    const Json finished = dump("finished.json");
    EXPECT_EQ(finished["store"]["SCORE"], 5000);
    EXPECT_TRUE((*object(finished, "panels/completepanel"))["active"].get<bool>());

    std::vector<Json> events;
    // Keeps just the name and parameters, as a two-element array, so other fields of an event
    // don't matter. The comparison below is exact: an extra, missing or reordered event fails.
    for (const Json& e : analytics()) events.push_back({e["event"], e["params"]});
    EXPECT_EQ(events, (std::vector<Json>{{"VC_8", Json::object()},
                                         {"Play", Json::object()},
                                         {"level_start", {{"level_index", kLevel}}},
                                         {"level_complete", {{"level_index", kLevel}}}}));
    const std::string log = output();
    // One string with its line breaks, so the three lines must follow each other directly and in
    // this order.
    EXPECT_NE(log.find("Next Car1\nNext Car2\nNext Car3\n"), std::string::npos);

    const Json reel = dump("reel.json");  // the sponsor reel covers the menu while it plays
    ASSERT_NE(object(reel, "SponsorReel/Cover"), nullptr);
    // Two frames after the click the reward is not yet paid: the score is still the 5000 from the
    // level.
    EXPECT_EQ(reel["store"]["SCORE"], 5000);
    const Json end = dump("end.json");
    EXPECT_EQ(object(end, "SponsorReel/Cover"), nullptr);
    EXPECT_EQ(end["scene"], "mainmenu");
    // 5000 for the finish and 1000 for the watched video. The menu's text and the saved file must
    // show the same sum.
    EXPECT_EQ(end["store"]["SCORE"], 6000);
    EXPECT_EQ((*object(end, "MenuCanvas/MenuPanel/ScoreBox/TotalScore"))["text"], "6000");
    // Opened after the binary has exited, so this reads what really reached the disk.
    SqliteStore saved((dir_ / "save.db").string());
    EXPECT_EQ(saved.getInt("SCORE"), 6000);
    EXPECT_EQ(saved.getInt("car"), 4);
}

TEST_F(GameFlowRun, OfflineTheRewardedVideoShowsTheNoRewardPanel) {
    script({waitScene("mainmenu"), wait(3.6), click("MenuCanvas/MenuPanel/RewardedButton"),
            dumpTo("end.json")});
    ASSERT_EQ(run({"--offline"}), 0) << output();
    const Json end = dump("end.json");
    EXPECT_TRUE((*object(end, "MenuCanvas/NoRewardPanel"))["active"].get<bool>());
    EXPECT_EQ((*object(end, "MenuCanvas/MenuPanel/ScoreBox/TotalScore"))["text"], "0");
}

// One case: the result forced on the video, the score expected afterwards, and whether the
// no-reward panel shows. The log's failure line is expected exactly when the panel is.
struct VideoRun {
    const char* result;
    int score;
    bool panel;
};

TEST_F(GameFlowRun, ScriptedVideoResultsReachTheMainMenu) {
    for (const VideoRun& v : {VideoRun{"skipped", 0, false}, VideoRun{"failed", 0, true}}) {
        // Clears the previous case's save, dump and output so that nothing carries over. The
        // folder must exist again before script writes into it.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The video service is ready once a level has initialised it or the manager has.
        script({waitScene("mainmenu"), wait(3.6), click("MenuCanvas/MenuPanel/RewardedButton"),
                wait(3), dumpTo("end.json")});
        ASSERT_EQ(run({"--online", "--video-ad-result", v.result}), 0) << output();
        const Json end = dump("end.json");
        // The store may have no SCORE key when nothing was earned, and that counts as 0.
        EXPECT_EQ(end["store"].value("SCORE", 0), v.score) << v.result;
        EXPECT_EQ((*object(end, "MenuCanvas/NoRewardPanel"))["active"].get<bool>(), v.panel)
            << v.result;
        EXPECT_EQ(output().find("Video failed to show.") != std::string::npos, v.panel);
    }
}

TEST_F(GameFlowRun, ThePlayerCanSkipTheSponsorReelAfterTwoSeconds) {
    script({waitScene("mainmenu"),
            wait(3.6),
            click("MenuCanvas/MenuPanel/RewardedButton"),
            wait(1),
            dumpTo("early.json"),
            wait(1.5),
            click("SponsorReel/Cover/Skip"),
            {{"step", "frames"}, {"count", 2}},
            dumpTo("end.json"),
            wait(6),
            dumpTo("later.json")});
    ASSERT_EQ(run({"--online"}), 0) << output();
    const Json early = dump("early.json");
    ASSERT_NE(object(early, "SponsorReel/Cover/Skip"), nullptr);
    // At 1 s the button exists but is inactive. The click comes after 1 + 1.5 = 2.5 s, past the
    // two-second mark.
    EXPECT_FALSE((*object(early, "SponsorReel/Cover/Skip"))["active"].get<bool>());
    const Json end = dump("end.json");
    EXPECT_EQ(object(end, "SponsorReel/Cover"), nullptr);
    // Waits 6 s more, longer than the reel takes to pay out in the first test, so a reward that
    // was merely late would show here.
    EXPECT_EQ(dump("later.json")["store"].value("SCORE", 0), 0);  // skipped: no reward
}

TEST_F(GameFlowRun, QuitFromTheExitPanelEndsTheRun) {
    script({waitScene("mainmenu"), wait(3.6), click("MenuCanvas/MenuPanel/QuitButton"),
            click("MenuCanvas/QuitPanel/QuitPanelBox/QuitYes")});
    // The dump is written on the way out even when the quit button, not the time limit, ends the
    // run.
    ASSERT_EQ(run({"--seconds", "600", "--dump", (dir_ / "end.json").string()}), 0) << output();
    const Json end = dump("end.json");
    EXPECT_LT(end["realtime"].get<double>(), 10.0);  // not the 600 s asked for
}

}  // namespace
}  // namespace qv
