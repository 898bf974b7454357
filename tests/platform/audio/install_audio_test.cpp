// Choosing the backend at start-up: headless stays silent without a word; the windowed game
// either gets a device or says once that it runs without sound.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv::test
