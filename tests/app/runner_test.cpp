// The headless runner in-process: script steps, bad script lines, state dumps, options and the
// data folder.
#include "app/runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/options.h"
#include "platform/scene/scene_manager.h"
#include "support/recorder.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Gives an object a displayed text for the state dump to pick up. The pointer returned is to the
// component's own member, so it is good only while the component lives.
class Label : public Behaviour {
public:
    std::string text = "SCORE 5000";
    const std::string* displayedText() const override { return &text; }
};

// Builds a fresh engine on the fixture assets, with input that a script can drive. The journal is
// shared between tests, so it is emptied here; otherwise a count of its entries would include
// those of an earlier test.
std::unique_ptr<Engine> scriptedEngine() {
    Assets::setRoot(std::string(QV_TEST_FIXTURES) + "/assets");
    registerTestTypes();
    journal().clear();
    EngineConfig cfg;
    cfg.input = std::make_unique<ScriptedInput>();
    return std::make_unique<Engine>(std::move(cfg));
}

// A script and the error it must give. Load failures are compared by prefix, run failures by the
// whole message.
struct BadScriptCase {
    const char* text;
    std::string message;
};

TEST(Script, BadLinesFailAtLoadNamingTheLine) {
    const BadScriptCase cases[] = {
        {"{\"step\":\"frames\"}\n{\"step\": wait}", "script line 2: not a JSON object"},
        {"[1, 2]", "script line 1: needs a \"step\""},
        {"{\"seconds\": 1}", "script line 1: needs a \"step\""},
        {"\n// comment\n{\"step\":\"jump\"}", "script line 3: unknown step 'jump'"},
        {"{\"step\":\"wait\"}", "script line 1: step 'wait' needs \"seconds\""},
        {"{\"step\":\"wait\",\"seconds\":\"2\"}",
         "script line 1: \"seconds\" of step 'wait' must be a number >= 0"},
        {"{\"step\":\"frames\",\"count\":-1}",
         "script line 1: \"count\" of step 'frames' must be a whole number >= 0"},
        {"{\"step\":\"press\",\"keys\":\"space\"}",
         "script line 1: step 'press' takes no \"keys\""},
        {"{\"step\":\"call\",\"object\":\"Root\"}", "script line 1: step 'call' needs \"method\""},
        {"{\"step\":\"hold\",\"key\":\"up\",\"seconds\":true}",
         "script line 1: \"seconds\" of step 'hold' must be a number >= 0"},
        {"{\"step\":\"frames\",\"count\":2.5}",
         "script line 1: \"count\" of step 'frames' must be a whole number >= 0"},
        {"{\"step\":\"click\",\"object\":7}",
         "script line 1: \"object\" of step 'click' must be a string"},
        {"{\"step\":\"frames\",\"comment\":\"any step\"}\n{\"step\":\"axis\",\"name\":\"steer\"}",
         "script line 2: step 'axis' needs \"value\""},
        {"{\"step\":\"axis\",\"name\":\"steer\",\"value\":-1.5}",
         "script line 1: \"value\" of step 'axis' must be a number from -1 to 1"},
        {"{\"step\":\"axis\",\"name\":\"steer\",\"value\":\"left\"}",
         "script line 1: \"value\" of step 'axis' must be a number from -1 to 1"},
        {"{\"step\":\"press\",\"key\":\"lefft\"}",
         "script line 1: step 'press': no key is named 'lefft'"},
        {"{\"step\":\"hold\",\"key\":\"Space\"}",
         "script line 1: step 'hold': no key is named 'Space'"},
        {"{\"step\":\"frames\"}\n{\"step\":\"release\",\"key\":\"\"}",
         "script line 2: step 'release': no key is named ''"},
        {"{\"step\":\"press\",\"key\":\"esc\"}",
         "script line 1: step 'press': no key is named 'esc'"},
        {"{\"step\":\"press\",\"key\":7}",
         "script line 1: \"key\" of step 'press' must be a key name"},
    };
    for (const BadScriptCase& k : cases) {
        auto engine = scriptedEngine();
        ScriptRunner script(*engine);
        std::string error;
        EXPECT_FALSE(script.loadText(k.text, error)) << k.text;
        // rfind with position 0 can match only at the very start, so this asks whether the error
        // begins with the message. Detail after it, such as a JSON parser's own words, does not
        // fail the case.
        EXPECT_EQ(error.rfind(k.message, 0), 0u) << "got: " << error;
        EXPECT_EQ(engine->frameCount(), 0) << "nothing ran";
    }
}

TEST(Script, StepsDriveFramesInputHandlersAndDumps) {
    auto engine = scriptedEngine();
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    std::vector<std::string> seen;
    auto* root = engine->find("Root")->getComponent<Recorder>();
    // The handler reads input as a component would during a frame. getKeyDown should report only
    // the frame in which space goes down, while getKey reports every frame in which "up" is held,
    // so the list of frame numbers fixes both the order and the length of the steps.
    root->onUpdate = [&](Recorder& r) {
        const Input& in = r.engine().input();
        if (in.getKeyDown("space"))
            seen.push_back("space down @" + std::to_string(r.engine().frameCount()));
        if (in.getKey("up")) seen.push_back("up @" + std::to_string(r.engine().frameCount()));
        // Frame 5 lies after the last frame in the expected list, so the scene change cannot
        // disturb the input recorded before it.
        if (r.engine().frameCount() == 5) r.engine().scenes().load("beta");
    };
    // The path is pasted into a JSON string as it stands, so the build folder's path must hold no
    // quote or backslash.
    const fs::path dump = fs::path(QV_BUILD_DIR) / "test-runner-dump.json";
    const std::string text =
        "{\"step\":\"frames\",\"count\":1}\n"
        "{\"step\":\"press\",\"key\":\"space\"}\n"
        "{\"step\":\"hold\",\"key\":\"up\",\"seconds\":0.02}\n"
        "{\"step\":\"call\",\"object\":\"Root/Child\",\"method\":\"tick\"}\n"
        "{\"step\":\"wait_scene\",\"scene\":\"beta\",\"timeout\":1}\n"
        "{\"step\":\"wait\",\"seconds\":0.5}\n"
        "{\"step\":\"dump\",\"file\":\"" +
        dump.string() + "\"}\n";
    ScriptRunner script(*engine);
    std::string error;
    ASSERT_TRUE(script.loadText(text, error)) << error;
    EXPECT_EQ(script.stepCount(), 7u);
    ASSERT_TRUE(script.run(error)) << error;
    // frame 1: nothing; frame 2: space pressed; frames 3-4: up held (0.02 s = 2 frames).
    EXPECT_EQ(seen, (std::vector<std::string>{"space down @2", "up @3", "up @4"}));
    // The journal shows that the "call" step reached the handler on Root/Child, and exactly once.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Child.tick"), 1);
    EXPECT_EQ(engine->scenes().activeSceneName(), "beta");
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    EXPECT_EQ(d["scene"], "beta");
    // The two counts agree only because the dump is the last step and no frame runs after it is
    // written.
    EXPECT_EQ(d["frame"], engine->frameCount());
}

TEST(Script, EveryKeyNameAndBothSidesOfAnAxisLoad) {
    auto engine = scriptedEngine();
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    // Starts at 0, so the -1 expected at the end can come only from the script's "axis" step. The
    // "frames" step after it gives the handler a frame in which to read the value.
    float steerSeen = 0;
    engine->find("Root")->getComponent<Recorder>()->onUpdate = [&](Recorder& r) {
        steerSeen = r.engine().input().axis("steer");
    };
    // Besides the key names, this covers a "hold" without "seconds" and a "release" of a key that
    // no step pressed: both have to load and run without an error.
    ScriptRunner script(*engine);
    std::string error;
    ASSERT_TRUE(
        script.loadText("{\"step\":\"press\",\"key\":\"left shift\"}\n"
                        "{\"step\":\"press\",\"key\":\"escape\"}\n"
                        "{\"step\":\"hold\",\"key\":\"a\"}\n"
                        "{\"step\":\"release\",\"key\":\"f9\"}\n"
                        "{\"step\":\"axis\",\"name\":\"throttle\",\"value\":1}\n"
                        "{\"step\":\"axis\",\"name\":\"steer\",\"value\":-1}\n"
                        "{\"step\":\"frames\",\"count\":1}\n",
                        error))
        << error;
    ASSERT_TRUE(script.run(error)) << error;
    EXPECT_FLOAT_EQ(steerSeen, -1.0f) << "a script steers left";
}

TEST(Script, AFolderIsNoScript) {
    auto engine = scriptedEngine();
    const fs::path folder = fs::path(QV_BUILD_DIR) / "test-runner-script-folder";
    // Succeeds as well when the folder is left from an earlier run. On Linux a folder can often be
    // opened like a file and fails only on reading, so checking the open alone would not be enough
    // to give this message.
    fs::create_directories(folder);
    ScriptRunner script(*engine);
    std::string error;
    EXPECT_FALSE(script.load(folder.string(), error));
    EXPECT_EQ(error, "the script '" + folder.string() + "' is a folder, not a file");
}

// These scripts are well formed, so loading accepts them. Scene, object and handler names are
// looked up only when the step runs, which lets a script name an object that an earlier step
// brings in.
TEST(Script, FailedStepsSayWhy) {
    const BadScriptCase cases[] = {
        {"{\"step\":\"wait_scene\",\"scene\":\"beta\",\"timeout\":0.5}",
         "script line 1: scene 'beta' did not become active within 0.5 s (active: 'alpha')"},
        {"{\"step\":\"wait_scene\",\"scene\":\"atlantis\"}",
         "script line 1: scene 'atlantis' is not in the build list"},
        {"{\"step\":\"call\",\"object\":\"Nobody\",\"method\":\"tick\"}",
         "script line 1: no active object 'Nobody'"},
        {"{\"step\":\"call\",\"object\":\"Root\",\"method\":\"fly\"}",
         "script line 1: object 'Root' has no handler 'fly'"},
    };
    for (const BadScriptCase& k : cases) {
        auto engine = scriptedEngine();
        ASSERT_TRUE(engine->scenes().loadNow("alpha"));
        ScriptRunner script(*engine);
        std::string error;
        ASSERT_TRUE(script.loadText(k.text, error)) << error;
        EXPECT_FALSE(script.run(error));
        EXPECT_EQ(error, k.message);
    }
}

// An optional argument left out reads as its default: one frame, a 30 s scene timeout.
TEST(Script, LeftOutArgumentsTakeTheirDefaults) {
    auto engine = scriptedEngine();
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    std::string error;
    // Both runners drive the same engine, so the frame run by the first one is still on the clock
    // when the second starts to wait.
    ScriptRunner frames(*engine);
    ASSERT_TRUE(frames.loadText("{\"step\":\"frames\"}", error)) << error;
    ASSERT_TRUE(frames.run(error)) << error;
    EXPECT_EQ(engine->frameCount(), 1);
    ScriptRunner wait(*engine);
    ASSERT_TRUE(wait.loadText("{\"step\":\"wait_scene\",\"scene\":\"beta\"}", error)) << error;
    EXPECT_FALSE(wait.run(error));
    EXPECT_EQ(error,
              "script line 1: scene 'beta' did not become active within 30 s (active: 'alpha')");
    // One frame of 1/60 s plus the 30 s timeout is about 30.017 s. The tolerance of 1.5/60 s lets
    // the wait end one frame early or late, but not two.
    EXPECT_NEAR(engine->realtimeSinceStartup(), 1.0 / 60 + 30, 1.5 / 60);
}

TEST(Dump, HoldsTheFrameTimeSceneObjectsTextsAndStore) {
    auto engine = scriptedEngine();
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    engine->find("Root/Child")->addComponent<Label>();
    engine->store().setInt("SCORE", 5000);
    engine->setTimeScale(0.4);
    engine->runFrames(3);
    const Json d = stateDump(*engine);
    EXPECT_EQ(d["frame"], 3);
    // The dump holds scaled game time: three frames of 1/60 s at scale 0.4 make 0.02 s, not 0.05
    // s.
    EXPECT_NEAR(d["time"].get<double>(), 3 * 0.4 / 60, 1e-12);
    EXPECT_DOUBLE_EQ(d["timeScale"].get<double>(), 0.4);
    EXPECT_EQ(d["scene"], "alpha");
    // Compares the whole store, so a stray key beside SCORE would fail too.
    EXPECT_EQ(d["store"], (Json{{"SCORE", 5000}}));
    // Indexed by path, so two objects with the same path would fold into one and the count of 5
    // would catch it. The count includes the inactive object "Hidden", which the dump must not
    // leave out.
    std::map<std::string, Json> byPath;
    for (const Json& o : d["objects"]) byPath[o["path"]] = o;
    ASSERT_EQ(byPath.size(), 5u);
    EXPECT_EQ(byPath["Root"]["tag"], "Player");
    EXPECT_EQ(byPath["Root/Child"]["text"], "SCORE 5000");
    EXPECT_FALSE(byPath["Root"].contains("text"));
    EXPECT_EQ(byPath["Hidden"]["active"], false);
}

// One command line without the program name. The error is compared for accepted lines too, where
// it must stay empty.
struct OptionCase {
    std::vector<const char*> args;
    bool ok;
    std::string error;
};

TEST(Options, ParseAndReject) {
    // "nan" and "inf" have rows of their own because the usual conversions read them as numbers.
    // Since nan compares false with everything, a test like "reject if below 0" would let it
    // through. The size rows cover a missing height, a value under 16, one over 16384 and a letter
    // after the digits.
    const OptionCase cases[] = {
        {{"--headless", "--scene", "garage", "--seconds", "2", "--dump", "o.json"}, true, ""},
        {{"--frames", "120", "--dt", "0.02", "--data-dir", "/tmp/x"}, true, ""},
        {{"--seconds"}, false, "option --seconds needs a value"},
        {{"--seconds", "soon"}, false, "--seconds takes a number of seconds"},
        {{"--frames", "1.5"}, false, "--frames takes a whole number"},
        {{"--dt", "0"}, false, "--dt takes a step in seconds between 0 and 1"},
        {{"--level", "21"}, false, "--level takes a level number from 1 to 20"},
        {{"--level", "0"}, false, "--level takes a level number from 1 to 20"},
        {{"--load-delay", "-1"}, false, "--load-delay takes a number of seconds"},
        {{"--load-delay", "inf"}, false, "--load-delay takes a number of seconds"},
        {{"--seconds", "nan"}, false, "--seconds takes a number of seconds"},
        {{"--seconds", "inf"}, false, "--seconds takes a number of seconds"},
        {{"--seconds", "-0.5"}, false, "--seconds takes a number of seconds"},
        {{"--dt", "nan"}, false, "--dt takes a step in seconds between 0 and 1"},
        {{"--dt", "-0.01"}, false, "--dt takes a step in seconds between 0 and 1"},
        {{"--dt", "inf"}, false, "--dt takes a step in seconds between 0 and 1"},
        {{"--video-ad-result", "maybe"},
         false,
         "--video-ad-result takes finished, skipped or failed"},
        {{"--scene"}, false, "option --scene needs a value"},
        {{"-h", "--until-outcome"}, true, ""},
        {{"--fly"}, false, "unknown option --fly (see --help)"},
        {{"--headless", "-x"}, false, "unknown option -x (see --help)"},
        {{"--size", "1920x1080"}, true, ""},
        {{"--size", "1920"}, false, "--size takes WIDTHxHEIGHT in pixels, 16 to 16384 each"},
        {{"--size", "0x720"}, false, "--size takes WIDTHxHEIGHT in pixels, 16 to 16384 each"},
        {{"--size", "1280x72a"}, false, "--size takes WIDTHxHEIGHT in pixels, 16 to 16384 each"},
        {{"--size", "20000x720"}, false, "--size takes WIDTHxHEIGHT in pixels, 16 to 16384 each"},
    };
    for (const OptionCase& k : cases) {
        // The first entry stands for the program name. The casts only satisfy the char**
        // parameter: the texts are string literals, so the parser must not write to them.
        std::vector<char*> argv{const_cast<char*>("quorvane")};
        for (const char* a : k.args) argv.push_back(const_cast<char*>(a));
        Options o;
        std::string error;
        EXPECT_EQ(parseOptions(static_cast<int>(argv.size()), argv.data(), o, error), k.ok)
            << k.args[0];
        EXPECT_EQ(error, k.error);
    }
    // The table checks only acceptance and messages; this part checks that parsed values reach
    // their fields.
    Options o;
    std::string error;
    std::vector<char*> argv{const_cast<char*>("q"), const_cast<char*>("--frames"),
                            const_cast<char*>("120"), const_cast<char*>("--dt"),
                            const_cast<char*>("0.02")};
    ASSERT_TRUE(parseOptions(5, argv.data(), o, error));
    EXPECT_EQ(o.frames, 120);
    EXPECT_DOUBLE_EQ(o.dt, 0.02);
}

// Each line of --help names an option that parses and changes what the run does; the README's
// list is the same text.
TEST(Options, EveryOptionInTheHelpParses) {
    // Maps each value name printed in the help to a text that parses. A new value name needs an
    // entry here, and its sample must differ from the option's default, or the "changes nothing"
    // check below fails.
    const std::map<std::string, const char*> sample{
        {"NAME", "garage"},  {"N", "3"},          {"S", "2"},
        {"SECONDS", "0.02"}, {"DIR", "/tmp/x"},   {"FILE", "f.txt"},
        {"R", "skipped"},    {"SCENE", "scene1"}, {"WxH", "640x360"}};
    const std::string help = usage();
    std::istringstream lines(help);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "usage: quorvane [options]");
    int options = 0;
    // Options are expected to be indented by two spaces. In "  --frames N" the name has 8
    // characters, so index 10 is the space after it and index 11 is the "N"; in a flag's line
    // index 11 would be a further space. at() throws if the line ends before that column.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, value;
        words >> name;
        // Every line after the usage line must begin with a long option, so help text wrapped onto
        // a line of its own would stop the test here.
        ASSERT_EQ(name.rfind("--", 0), 0u) << line;
        // A value's name follows the option after one space; a flag's help stands further off.
        if (line.at(3 + name.size()) != ' ') words >> value;
        std::vector<std::string> args{"quorvane", name};
        if (!value.empty()) {
            ASSERT_TRUE(sample.count(value)) << "no sample value for " << line;
            args.push_back(sample.at(value));
        }
        // Pointers are taken only once args is complete, because adding to it later could move the
        // strings. No null pointer ends the list, so the parser has to go by the count.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        Options o;
        std::string error;
        EXPECT_TRUE(parseOptions(static_cast<int>(argv.size()), argv.data(), o, error))
            << line << ": " << error;
        EXPECT_FALSE(o == Options{}) << name << " changes nothing";
        ++options;
    }
    // Without this, a help text with no option lines would pass, since the loop would never run.
    EXPECT_GT(options, 0);

    std::ifstream readme(std::string(QV_TEST_FIXTURES) + "/../../README.md");
    std::stringstream text;
    text << readme.rdbuf();
    // The match is exact, fences and spacing included, so any edit to the help text must be copied
    // to the README. A README that cannot be opened reads as empty and fails here too.
    EXPECT_NE(text.str().find("```\n" + help + "```\n"), std::string::npos)
        << "the README's option list differs from --help";
}

// Exists only to claim a name that the game also registers. Its qualified name is part of the
// expected message, so a rename must be made there as well.
class NotTheLevelController : public Behaviour {};

// A registry the game cannot run with stops the start with one line naming the type.
TEST(StartUpDeathTest, ATypeRegisteredTwiceStopsTheStart) {
    const std::string data = std::string(QV_BUILD_DIR) + "/test-registration";
    // The block runs in a child process, so neither the clashing registration nor std::exit
    // touches the other tests. The clash is made before runGame(), which is why this class comes
    // first in the message. The last argument is a regular expression matched against stderr,
    // hence the escaped parentheses.
    EXPECT_EXIT(
        {
            registerType<NotTheLevelController>("GameManager");
            Options o;
            o.headless = true;
            o.frames = 1;
            o.dataDir = data;
            std::exit(runGame(o, "quorvane"));
        },
        ::testing::ExitedWithCode(2),
        "quorvane: cannot start: type name 'GameManager' is registered twice, for "
        "qv::test::\\(anonymous namespace\\)::NotTheLevelController and qv::GameManager");
}

TEST(DataDir, FlagThenXdgThenHome) {
    const fs::path base = fs::path(QV_BUILD_DIR) / "test-datadir";
    // Clears what an earlier run left; otherwise the "created" check below could pass on an old
    // folder.
    fs::remove_all(base);
    // Copied into strings at once, because a later setenv may invalidate the pointer that getenv
    // returned.
    const std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", (base / "xdg").c_str(), 1);
    setenv("HOME", (base / "home").c_str(), 1);
    // The flag's folder is used as given, while the other two sources get a "quorvane" folder
    // added beneath them.
    EXPECT_EQ(resolveDataDir((base / "flag").string()), (base / "flag").string());
    EXPECT_EQ(resolveDataDir(""), (base / "xdg" / "quorvane").string());
    // Set but empty must count as not set, so the choice falls through to HOME.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(resolveDataDir(""), (base / "home" / ".local/share/quorvane").string());
    EXPECT_TRUE(fs::is_directory(base / "home" / ".local/share/quorvane")) << "created";
    // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restoring code.
    // An empty saved value stands for "was not set", so the variable is removed.
    if (savedXdg.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace qv::test
