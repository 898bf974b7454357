// Choosing the backend at start-up: headless stays silent without a word; the windowed game
// either gets a device or says once that it runs without sound.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "loopback.h"
#include "platform/audio/register_audio.h"
#include "platform/core/log.h"

namespace qv::test {
namespace {

struct LogCapture {
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    LogCapture() { log::addSink(sink); }
    ~LogCapture() { log::removeSink(sink); }
    int count(LogLevel level) const {
        int n = 0;
        for (auto& l : sink->lines()) n += l.level == level ? 1 : 0;
        return n;
    }
};

TEST(InstallAudio, HeadlessKeepsTheNullBackendAndSaysNothing) {
    LogCapture logs;
    Engine engine;
    installAudio(engine, /*headless=*/true);
    EXPECT_STREQ(engine.audio().backend().name(), "null");
    EXPECT_TRUE(logs.sink->lines().empty());
}

TEST(InstallAudio, WindowedGetsADeviceOrOneInformationLine) {
    LogCapture logs;
    Engine engine;
    installAudio(engine, /*headless=*/false);
    const std::string backend = engine.audio().backend().name();
    // Which branch runs depends on the machine's sound hardware; both must hold their promise.
    if (backend == "null") {
        EXPECT_EQ(logs.count(LogLevel::Info), 1);
        const auto lines = logs.sink->lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].text.find("runs without sound"), std::string::npos) << lines[0].text;
    } else {
        EXPECT_EQ(backend, "openal");
        EXPECT_EQ(logs.count(LogLevel::Info), 0);
    }
    EXPECT_EQ(logs.count(LogLevel::Error), 0);
    engine.runFrames(3);  // runs on either backend
    EXPECT_EQ(logs.count(LogLevel::Error), 0);
}

std::string runGame(const std::string& flags, int& status) {
    const std::string data = std::string(QV_BUILD_DIR) + "/audio/game-data";
    std::filesystem::create_directories(data);
    const std::string cmd = std::string(QV_BINARY) + " " + flags + " --frames 10 --data-dir " +
                            data + " --assets " + QV_SOURCE_ASSETS + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    status = pclose(p);
    return out;
}

int linesMentioning(const std::string& text, const std::string& word) {
    int n = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        n += text.substr(start, end - start).find(word) != std::string::npos ? 1 : 0;
        start = end + 1;
    }
    return n;
}

TEST(InstallAudio, TheGameSaysAtMostOneLineAboutSound) {
    // The real binary as CI runs it, where there is no sound card: headless tries no device and
    // says nothing; windowed tries one and, failing, says so once, without the sound library's
    // own error stream.
    struct Case {
        const char* flags;
        int maxAudioLines;
    };
    for (const Case& c : {Case{"--headless", 0}, Case{"", 1}}) {
        int status = -1;
        const std::string out = runGame(c.flags, status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_LE(linesMentioning(out, "audio"), c.maxAudioLines) << c.flags << "\n" << out;
        EXPECT_EQ(linesMentioning(out, "ALSA"), 0) << out;
        EXPECT_EQ(linesMentioning(out, "ALSOFT"), 0) << out;
    }
}

}  // namespace
}  // namespace qv::test
