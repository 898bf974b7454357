// The asset cache remembers failed loads: a broken asset is read once and reported once, however
// often it is asked for (every frame, every road segment).
#include "platform/core/assets.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/core/log.h"

namespace qv::test {
namespace {

// The name tells where an asset came from: the loader copies the asked name into it, while an
// asset put in by hand can bear another.
struct Paint {
    std::string name;
};

class AssetFailures : public ::testing::Test {
protected:
    // Cache and loader are reached through static calls and so outlast one test; clearing first
    // keeps names remembered by an earlier test from hiding reads here.
    void SetUp() override {
        Assets::clearCache();
        Assets::setLoader<Paint>(
            [this](const std::string& n, std::string& err) -> std::shared_ptr<Paint> {
                // Counts runs of the loader, not calls of load, so an answer given from the cache
                // leaves the number alone.
                ++reads[n];
                if (n.rfind("good", 0) == 0) return std::make_shared<Paint>(Paint{n});
                err = "paints/" + n + ".json is not valid JSON";
                return nullptr;
            });
        log::addSink(capture);
    }
    void TearDown() override {
        log::removeSink(capture);
        Assets::clearCache();
    }
    std::map<std::string, int> reads;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
};

TEST_F(AssetFailures, EachBrokenNameIsReadOnceAndReportedOnce) {
    struct Case {
        std::vector<std::string> asked;  // in order
        std::map<std::string, int> reads;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> thirty(30, "cracked");
    const Case cases[] = {
        {thirty,
         {{"cracked", 1}},
         {"cannot load 'cracked': paints/cracked.json is not valid JSON"}},
        {{"cracked", "good1", "torn", "cracked", "good1", "torn"},
         {{"cracked", 1}, {"good1", 1}, {"torn", 1}},
         {"cannot load 'cracked': paints/cracked.json is not valid JSON",
          "cannot load 'torn': paints/torn.json is not valid JSON"}},
    };
    for (const Case& c : cases) {
        Assets::clearCache();
        reads.clear();
        capture->clear();
        for (const std::string& n : c.asked) {
            // A fresh string for each ask, so text left from the previous failure cannot pass for
            // the reason a remembered failure must still give.
            std::string err;
            const bool loaded = bool(Assets::load<Paint>(n, err));
            EXPECT_EQ(loaded, n.rfind("good", 0) == 0) << n;
            EXPECT_EQ(err.empty(), loaded) << n << ": every failed load still says why";
        }
        // Whole maps are compared, so a read of some other name fails too. In the second case
        // good1 is asked for twice and read once: successes are cached as well.
        EXPECT_EQ(reads, c.reads);
        std::vector<std::string> lines;
        for (const LogLine& l : capture->lines()) {
            EXPECT_EQ(l.level, LogLevel::Error) << l.text;
            lines.push_back(l.text);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// The files may have been mended: a cleared cache, a new loader or an asset put in by name
// each give the name another chance.
TEST_F(AssetFailures, AFailureIsForgottenWhenTheFilesMayHaveChanged) {
    std::string err;
    EXPECT_FALSE(Assets::load<Paint>("cracked", err));
    Assets::clearCache();
    EXPECT_FALSE(Assets::load<Paint>("cracked", err));
    EXPECT_EQ(reads["cracked"], 2);
    // Must replace the remembered failure. The name "patched" cannot come from the loader, which
    // fails for "cracked".
    Assets::put("cracked", std::make_shared<Paint>(Paint{"patched"}));
    auto patched = Assets::load<Paint>("cracked", err);
    ASSERT_TRUE(patched);
    EXPECT_EQ(patched->name, "patched");
    // Fails under the fixture's loader first, so that there is a remembered failure for the new
    // loader to wipe.
    EXPECT_FALSE(Assets::load<Paint>("torn", err));
    Assets::setLoader<Paint>([](const std::string& n, std::string&) {
        return std::make_shared<Paint>(Paint{n + " mended"});
    });
    auto mended = Assets::load<Paint>("torn", err);
    ASSERT_TRUE(mended);
    EXPECT_EQ(mended->name, "torn mended");
}

}  // namespace
}  // namespace qv::test
