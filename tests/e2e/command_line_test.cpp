// End-to-end: the real binary, headless, with scripts and dumps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/binary_run.h"
#include "platform/storage/sqlite_store.h"

namespace {

using namespace qv::e2e;
using Outcome = BinaryRun;

// Gives each test an empty folder and runs the binary on a "data" folder inside it. Scripts, dumps
// and the captured output lie beside that folder, not in it, so a test can delete or list the data
// alone.
class BinaryTest : public ::testing::Test {
protected:
    void SetUp() override { dir = freshTestDir(); }
    // Runs the binary with its own data folder; stderr is kept for the checks.
    Outcome run(const std::string& args) {
        // stderr is not merged here, so r.err holds the messages that the tests compare line by
        // line.
        return runBinary(dir, "--data-dir " + quoted((dir / "data").string()) + " " + args);
    }
    // Writes the script and returns its path. The file name is fixed, so a second call replaces
    // the first script: run one before writing the next.
    std::string script(const std::string& text) {
        const std::string path = (dir / "script.jsonl").string();
        std::ofstream(path) << text;
        return path;
    }
    // rfind with position 0 can match only at the start of a line, so a prefix in the middle of a
    // line does not count.
    static std::vector<std::string> linesStartingWith(const std::string& text,
                                                      const std::string& prefix) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    fs::path dir;
    // Ends in a space, so further options can be appended directly.
    const std::string fixtures = std::string("--assets '") + QV_TEST_FIXTURES + "/assets' ";
};

TEST_F(BinaryTest, HeadlessRunWritesADumpWithTheObjects) {
    const std::string dump = (dir / "out.json").string();
    const Outcome r = run(fixtures + "--headless --scene e2e --seconds 2 --dump '" + dump + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    EXPECT_EQ(d["frame"], 120) << "2 s at the default 1/60 s step";
    EXPECT_NEAR(d["time"].get<double>(), 2.0, 1e-9);
    EXPECT_EQ(d["scene"], "e2e");
    // Looking objects up by path keeps the test independent of their order in the dump.
    std::map<std::string, Json> byPath;
    for (const Json& o : d["objects"]) byPath[o["path"]] = o;
    // Stops the test before the lookups below, where operator[] would quietly insert an empty
    // entry for a missing path.
    ASSERT_EQ(byPath.size(), 3u) << d.dump();
    EXPECT_EQ(byPath["World"]["tag"], "road");
    EXPECT_EQ(byPath["World/Sign"]["active"], false);
    EXPECT_TRUE(byPath.count("Music"));
    EXPECT_TRUE(fs::exists(dir / "data" / "save.db"));
    EXPECT_TRUE(fs::exists(dir / "data" / "quorvane.log"));
}

TEST_F(BinaryTest, TheGamesOwnAssetsRunTheCoreFixture) {
    // The command of the README, with the assets found without --assets.
    const std::string dump = (dir / "out.json").string();
    const Outcome r = run("--headless --scene fixture_core --seconds 2 --dump '" + dump + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    EXPECT_EQ(d["frame"], 120);
    EXPECT_EQ(d["scene"], "fixture_core");
    std::vector<std::string> paths;
    for (const Json& o : d["objects"]) paths.push_back(o["path"]);
    // Unlike the map above, this list fixes the order as well: the parent comes before its child.
    EXPECT_EQ(paths, (std::vector<std::string>{"Fixture", "Fixture/Child", "Sound"}));
}

TEST_F(BinaryTest, FramesAndStepOptionsSetTheRunsLength) {
    const std::string dump = (dir / "out.json").string();
    const Outcome r =
        run(fixtures + "--headless --scene e2e --frames 30 --dt 0.02 --dump '" + dump + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    EXPECT_EQ(d["frame"], 30);
    // 30 frames of 0.02 s make 0.6 s; the tolerance allows for rounding in the sum.
    EXPECT_NEAR(d["time"].get<double>(), 0.6, 1e-9);
}

// A script that must fail, with the exit status and the exact message expected.
struct FailCase {
    const char* name;
    std::string script;
    std::string line;  // the one line on stderr that says why
    int status;
};

TEST_F(BinaryTest, FailingScriptsExitNonZeroWithOneLine) {
    const FailCase cases[] = {
        {"a scene that never comes",
         "{\"step\":\"frames\",\"count\":2}\n{\"step\":\"wait_scene\",\"scene\":\"beta\","
         "\"timeout\":1}\n",
         "quorvane: script line 2: scene 'beta' did not become active within 1 s (active: 'e2e')",
         1},
        {"a bad line", "{\"step\":\"frames\"}\n{\"step\":\"wiat\",\"seconds\":1}\n",
         "quorvane: script line 2: unknown step 'wiat'", 1},
        {"a misspelt key", "{\"step\":\"frames\"}\n{\"step\":\"hold\",\"key\":\"lefft\"}\n",
         "quorvane: script line 2: step 'hold': no key is named 'lefft' (keys are named in lower "
         "case: \"left\", \"space\", \"escape\", \"f9\", ...)",
         1},
    };
    for (const FailCase& k : cases) {
        // script() runs while the arguments are built, so its file is complete before the binary
        // starts.
        const Outcome r =
            run(fixtures + "--headless --scene e2e --script '" + script(k.script) + "'");
        EXPECT_EQ(r.status, k.status) << k.name;
        EXPECT_EQ(linesStartingWith(r.err, "quorvane:"), std::vector<std::string>{k.line})
            << k.name << "\n"
            << r.err;
    }
    // A folder reads as an empty stream: it must not pass as an empty script.
    fs::create_directories(dir / "steps");
    const Outcome folder =
        run(fixtures + "--headless --scene e2e --script '" + (dir / "steps").string() + "'");
    EXPECT_EQ(folder.status, 1);
    // The path in the message is the one given on the command line, unshortened.
    EXPECT_EQ(linesStartingWith(folder.err, "quorvane:"),
              std::vector<std::string>{"quorvane: the script '" + (dir / "steps").string() +
                                       "' is a folder, not a file"})
        << folder.err;
}

TEST_F(BinaryTest, AScriptThatSucceedsExitsZeroAndItsDumpSeesTheStore) {
    const std::string dump = (dir / "mid.json").string();
    // Neither --frames nor --seconds is given: the run ends when the script does.
    const Outcome r = run(fixtures + "--headless --scene e2e --script '" +
                          script("{\"step\":\"frames\",\"count\":10}\n"
                                 "{\"step\":\"wait_scene\",\"scene\":\"e2e\"}\n"
                                 "{\"step\":\"dump\",\"file\":\"" +
                                 dump + "\"}\n") +
                          "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(dump);
    const Json d = Json::parse(in);
    // Ten frames, not more: waiting for a scene that is already active takes no frame.
    EXPECT_EQ(d["frame"], 10);
    EXPECT_TRUE(d["store"].is_object());
}

// The stunt counter writes a line for every physics step its car touches the road: those go
// to the log file at debug level, and reach the terminal only when asked for.
TEST_F(BinaryTest, ChattyLinesStayInTheLogFileUnlessVerboseIsAsked) {
    struct Case {
        const char* args;
        bool onStderr;
    };
    for (const Case& c : {Case{"", false}, Case{"--verbose ", true}}) {
        // Starts the second round without the first one's log, so the lines counted below come
        // from its own run.
        fs::remove_all(dir / "data");
        const Outcome r =
            run(std::string(c.args) + "--headless --scene scene1 --level 1 --seconds 6");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string log = readText(dir / "data" / "quorvane.log");
        // The log file must have these lines in both rounds; --verbose decides only about the
        // terminal.
        EXPECT_GT(linesStartingWith(log, "[debug] Score1").size(), 20u) << c.args;
        // The two outputs are formatted differently: the file puts "[debug] " before the text,
        // while on stderr the line begins with "Score1" itself.
        EXPECT_EQ(!linesStartingWith(r.err, "Score1").empty(), c.onStderr) << c.args << r.err;
        EXPECT_EQ(r.err.find("[info]"), std::string::npos);
    }
}

TEST_F(BinaryTest, BadOptionsAndUnknownScenesFailClearly) {
    // Bad options and unknown scenes exit with 2, where a failing script exits with 1, so a caller
    // can tell the two apart.
    Outcome r = run("--frames lots");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(linesStartingWith(r.err, "quorvane:"),
              std::vector<std::string>{"quorvane: --frames takes a whole number"});
    // A clock that cannot advance is a bad option, not a run that never ends.
    for (const char* bad : {"--seconds nan", "--dt nan", "--dt 0", "--load-delay inf"}) {
        // The scene is a good one, so the option alone is at fault. Just the number of complaints
        // is checked here, not their wording.
        r = run(fixtures + "--headless --scene e2e " + bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(linesStartingWith(r.err, "quorvane:").size(), 1u) << bad << "\n" << r.err;
    }
    r = run(fixtures + "--headless --scene atlantis --frames 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(linesStartingWith(r.err, "quorvane:"),
              std::vector<std::string>{"quorvane: cannot start scene 'atlantis'"});
}

// A second copy on a data folder in use does not start (it would overwrite the first one's score);
// a copy that was killed leaves its lock file behind, which stops nobody.
TEST_F(BinaryTest, ASecondCopyOnTheSameDataFolderDoesNotStart) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    // Forked and exec'd directly, not through the shell as run() does, so that `first` is the pid
    // of the game itself and can be compared with the lock file and killed.
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const int null = open("/dev/null", O_WRONLY);
        // The child shares the test's stdout and stderr; sending them to /dev/null keeps its
        // output out of the test report.
        dup2(null, 1);
        dup2(null, 2);
        const std::string assets = std::string(QV_TEST_FIXTURES) + "/assets";
        // No shell splits these arguments, so the paths go unquoted. The frame count is large
        // enough to keep the game running until it is killed, and the cast gives the variadic list
        // a terminator of pointer type.
        execl(QV_BINARY, QV_BINARY, "--headless", "--assets", assets.c_str(), "--data-dir",
              data.c_str(), "--scene", "e2e", "--frames", "100000000", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, which exit would run and flush a second time.
        _exit(127);
    }
    // The holder writes its pid into the lock file once the lock is its own.
    for (int i = 0; i < 500 && readText(data / "quorvane.lock").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(readText(data / "quorvane.lock"), std::to_string(first) + "\n");

    const Outcome second = run(fixtures + "--headless --scene e2e --frames 1");
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(linesStartingWith(second.err, "quorvane:"),
              std::vector<std::string>{"quorvane: another copy of the game (pid " +
                                       std::to_string(first) + ") is running on the data folder '" +
                                       data.string() + "'"})
        << second.err;

    // SIGKILL cannot be caught, so the game gets no chance to tidy up its lock file.
    kill(first, SIGKILL);
    int status = 0;
    // Waits until the first copy is really gone; otherwise the next start could still find it
    // alive.
    waitpid(first, &status, 0);
    const Outcome after = run(fixtures + "--headless --scene e2e --frames 1");
    EXPECT_EQ(after.status, 0) << after.err;
}

// Another program holds save.db locked for 3 s while the game starts: the game waits for it,
// says so, starts from the saved values, and the file is neither moved nor changed.
TEST_F(BinaryTest, ASaveLockedByAnotherProgramAtStartIsWaitedFor) {
    const fs::path data = dir / "data";
    const std::string db = (data / "save.db").string();
    {
        // The store lives in its own block so that it is destroyed before the fork and this
        // process keeps no connection to the file.
        qv::SqliteStore store(db);
        ASSERT_TRUE(store.ok());
        store.setInt("SCORE", 13000);
        store.commit();
    }
    // The child reports through this pipe that it holds the lock; starting the game any earlier
    // would be a race.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        // The lock is taken in the child because fcntl locks belong to a process and are not
        // inherited across fork.
        const int fd = open(db.c_str(), O_RDWR);
        // The braces zero the start and length, and a length of zero reaches to the end of the
        // file. SQLite's usual locking on Unix uses fcntl locks as well, so this one stands in its
        // way.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        // F_SETLK returns at once instead of waiting. On failure the child leaves without writing
        // its byte.
        if (fd < 0 || fcntl(fd, F_SETLK, &whole) != 0) _exit(2);
        if (write(ready[1], "1", 1) != 1) _exit(3);
        // The lock is held for these three seconds and released by the kernel when the child
        // exits.
        sleep(3);
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // and fail the test instead of blocking forever.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // The clock starts once the lock is known to be held, so it measures the game's run and not
    // the set-up.
    const auto started = std::chrono::steady_clock::now();
    const std::string dump = (dir / "d.json").string();
    const Outcome r = run(fixtures + "--headless --scene e2e --frames 5 --dump '" + dump + "'");
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    // Two seconds and not three, because part of the child's sleep may pass before the clock
    // starts.
    EXPECT_GE(took, 2.0) << "it waited for the lock";
    // 13000 is the value stored above; a game that had given up on the file and begun afresh would
    // not show it.
    EXPECT_EQ(readJson(dump)["store"]["SCORE"], 13000);
    EXPECT_NE(readText(data / "quorvane.log").find("is locked by another program; waiting"),
              std::string::npos);
    // No file in the data folder may have "damaged" in its name: a locked save must not be treated
    // as a broken one.
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
    // Opens the file again, because the dump shows just what the game had loaded, not what it left
    // on disk.
    qv::SqliteStore after(db);
    EXPECT_EQ(after.getInt("SCORE"), 13000);
}

}  // namespace
