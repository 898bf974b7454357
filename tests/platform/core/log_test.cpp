// The log's sinks: what reaches the terminal, and how the file is buffered and rotated.
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(QV_BUILD_DIR) / "test-log" /
              (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // What a StderrSink letting `least` through prints for one line of each level.
    std::string stderrFor(LogLevel least) {
        const fs::path out = dir / "stderr.txt";
        std::fflush(stderr);
        const int saved = dup(2);
        FILE* f = std::fopen(out.c_str(), "w");
        dup2(fileno(f), 2);
        StderrSink sink(least);
        for (auto [level, text] : {std::pair{LogLevel::Debug, "d"},
                                   {LogLevel::Info, "i"},
                                   {LogLevel::Warning, "w"},
                                   {LogLevel::Error, "e"}})
            sink.write({level, text});
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        std::fclose(f);
        return readAll(out);
    }
    fs::path dir;
};

TEST_F(LogFiles, TheTerminalGetsWarningsAndErrorsUnlessAskedForEverything) {
    const std::pair<LogLevel, const char*> cases[] = {
        {LogLevel::Warning, "warning: w\nerror: e\n"},
        {LogLevel::Debug, "d\ni\nwarning: w\nerror: e\n"},
        {LogLevel::Error, "error: e\n"},
    };
    for (auto [least, expected] : cases) EXPECT_EQ(stderrFor(least), expected) << int(least);
}

TEST_F(LogFiles, TheFileKeepsEveryLevelAndIsWrittenOutAtAWarningNotAtEveryLine) {
    const fs::path path = dir / "quorvane.log";
    {
        FileSink sink(path.string());
        ASSERT_TRUE(sink.ok());
        sink.write({LogLevel::Debug, "Score1"});
        sink.write({LogLevel::Info, "Mission Complete"});
        EXPECT_EQ(readAll(path), "") << "ordinary lines wait in the buffer";
        sink.write({LogLevel::Warning, "no display found; running headless"});
        EXPECT_EQ(readAll(path),
                  "[debug] Score1\n[info]  Mission Complete\n"
                  "[warn]  no display found; running headless\n");
        sink.write({LogLevel::Info, "Next Car1"});
    }
    EXPECT_EQ(readAll(path),
              "[debug] Score1\n[info]  Mission Complete\n"
              "[warn]  no display found; running headless\n[info]  Next Car1\n")
        << "closing the sink writes out the rest";
}

// A log that grows past its size becomes quorvane.log.1 (one old copy, the newest) and a new
// file starts; a file already past the size when the game starts is rotated at once.
TEST_F(LogFiles, TheFileRotatesAtItsSizeAndKeepsOneOldCopy) {
    const fs::path path = dir / "quorvane.log", old = dir / "quorvane.log.1";
    struct Case {
        std::uintmax_t existing;  // bytes already in the file when the sink opens
        int lines;                // 20-byte lines written
        bool rotated;
        std::uintmax_t sizeNow;    // of quorvane.log after the writes
        std::string firstLineNow;  // of quorvane.log, when it starts with a line written here
    };
    const Case cases[] = {
        {0, 4, false, 80, "[info]  line 000000"},
        {0, 5, true, 0, ""},  // the fifth line reaches 100 bytes: rotated, nothing new yet
        {0, 7, true, 40, "[info]  line 000005"},
        {0, 12, true, 40, "[info]  line 000010"},   // rotated twice: .1 holds lines 5..9
        {150, 1, true, 20, "[info]  line 000000"},  // already too big: moved aside first
        {60, 1, false, 80, ""},                     // appended to what was there
    };
    for (const Case& c : cases) {
        fs::remove(path);
        fs::remove(old);
        if (c.existing) std::ofstream(path) << std::string(c.existing - 1, 'x') << "\n";
        {
            FileSink sink(path.string(), 100);
            char text[16];
            for (int i = 0; i < c.lines; ++i) {
                std::snprintf(text, sizeof text, "line %06d", i);
                sink.write({LogLevel::Info, text});
            }
        }
        const std::string now = readAll(path);
        EXPECT_EQ(fs::exists(old), c.rotated) << c.existing << "+" << c.lines;
        if (!c.firstLineNow.empty())
            EXPECT_EQ(now.substr(0, now.find('\n')), c.firstLineNow)
                << c.existing << "+" << c.lines;
        EXPECT_EQ(now.size(), c.sizeNow) << c.existing << "+" << c.lines;
        if (c.lines == 12)
            EXPECT_EQ(readAll(old).substr(0, 19), "[info]  line 000005") << "the newest old copy";
    }
}

}  // namespace
}  // namespace qv::test
