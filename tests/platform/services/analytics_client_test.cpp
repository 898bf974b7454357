/*
 * Sends events through two analytics clients and checks what they keep: one appends each event to
 * a file as a JSON object on its own line, the other holds events in memory. The file tests share
 * a fixture that gives each of them an empty folder. Three of them read the file back with
 * readLines while the writing client is still alive, so an event has to be in the file by the time
 * the call that sent it returns.
 */
#include "platform/services/analytics_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A line that is not valid JSON makes parse throw, which fails the calling test. A missing file
// gives an empty vector.
std::vector<Json> readLines(const fs::path& p) {
    std::vector<Json> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) out.push_back(Json::parse(line));
    return out;
}

class JsonLinesClient : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        dir_ = fs::path(QV_BUILD_DIR) / ("analytics-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path file() const { return dir_ / "analytics.jsonl"; }
    fs::path dir_;
};

TEST_F(JsonLinesClient, WritesOneObjectPerEventWithTimeNameAndParams) {
    double clock = 100.5;
    // The lambda holds clock by reference, so setting it to 101.0 below changes the time of the
    // later events but not of the first.
    JsonLinesAnalyticsClient client(file().string(), [&] { return clock; });
    client.customEvent("VC_8");
    clock = 101.0;
    client.namedEvent("level_complete", std::make_pair(std::string("level_index"), 7));
    client.namedEvent("tutorial_start", std::nullopt);

    const auto lines = readLines(file());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (Json{{"time", 100.5}, {"event", "VC_8"}, {"params", Json::object()}}));
    EXPECT_EQ(
        lines[1],
        (Json{{"time", 101.0}, {"event", "level_complete"}, {"params", {{"level_index", 7}}}}));
    EXPECT_EQ(lines[2]["params"], Json::object());
}

TEST_F(JsonLinesClient, AppendsToWhatEarlierRunsWrote) {
    {
        JsonLinesAnalyticsClient first(file().string());
        first.customEvent("Play");
    }
    JsonLinesAnalyticsClient second(file().string());
    second.customEvent("Play");
    const auto lines = readLines(file());
    ASSERT_EQ(lines.size(), 2u);
    // 1.6e9 seconds after the Unix epoch falls in 2020, so a clock that counts from program start
    // or boot would fail here.
    EXPECT_GT(lines[1]["time"].get<double>(), 1.6e9);  // wall-clock seconds by default
}

TEST_F(JsonLinesClient, NamesFromDataAreEscapedNotInjected) {
    JsonLinesAnalyticsClient client(file().string(), [] { return 0.0; });
    // Holds a quote, a newline, braces and a backslash. Written raw, the newline would cut the
    // record in two and readLines would throw on the first half.
    const std::string tricky = "a\"b\n{\"event\":\"x\"}\\";
    client.customEvent(tricky);
    const auto lines = readLines(file());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], tricky);
}

TEST_F(JsonLinesClient, UnwritableFileDropsEventsWithOneErrorLine) {
    auto sink = std::make_shared<CaptureSink>();
    log::addSink(sink);
    // Nothing creates the folder "missing", so the file cannot be opened for appending.
    JsonLinesAnalyticsClient client((dir_ / "missing" / "analytics.jsonl").string());
    client.customEvent("Play");
    client.customEvent("Play");
    log::removeSink(sink);
    int errors = 0;
    // Each match adds 1; find(...) == 0 means the text starts with that phrase. Two dropped events
    // must give one such line.
    for (const LogLine& l : sink->lines())
        errors += l.level == LogLevel::Error && l.text.find("analytics: cannot append") == 0;
    EXPECT_EQ(errors, 1);
}

TEST(RecordingAnalytics, KeepsShapeOfEachEvent) {
    RecordingAnalyticsClient rec;
    rec.customEvent("Play");
    rec.namedEvent("tutorial_step", std::make_pair(std::string("step_index"), 3));
    ASSERT_EQ(rec.events().size(), 2u);
    EXPECT_TRUE(rec.events()[0].custom);
    EXPECT_FALSE(rec.events()[0].param);
    EXPECT_FALSE(rec.events()[1].custom);
    EXPECT_EQ(rec.events()[1].param->second, 3);
    EXPECT_EQ(rec.count("Play"), 1);
}

}  // namespace
}  // namespace qv
