// The real binary's word on sound at start-up, as CI runs it without a sound card.
#include <gtest/gtest.h>

#include <string>

#include "e2e/binary_run.h"

namespace qv {
namespace {

using namespace e2e;

std::string runGame(const std::string& flags, int& status) {
    const fs::path dir = freshDir("audio");
    const BinaryRun r = runBinary(dir,
                                  flags + " --frames 10 --data-dir " + quoted(dir.string()) +
                                      " --assets " + quoted(QV_SOURCE_ASSETS),
                                  {.mergeOutput = true});
    status = r.status;
    return r.out;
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
}  // namespace qv
