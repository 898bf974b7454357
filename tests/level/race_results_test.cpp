// What the complete and fail panels say about a run.
#include "level/race_results.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(RaceResults, TheFailPanelSaysWhichOpponentAndByHowMuch) {
    // playerFinished picks the sentence: false uses the metres, true the milliseconds. Metres are
    // rounded to whole numbers and never shown below zero, so 1927.4 reads 1927, 0.6 reads 1 and
    // -3 reads 0, while 1240 ms reads 1.24 S.
    const struct {
        int opponent;
        bool playerFinished;
        float metres;
        std::int32_t msAfter;
        const char* says;
    } cases[] = {
        {2, false, 1927.4f, 0, "OPPONENT 2 FINISHED FIRST: YOU WERE 1927 M FROM THE LINE"},
        {4, false, 0.6f, 0, "OPPONENT 4 FINISHED FIRST: YOU WERE 1 M FROM THE LINE"},
        {1, false, -3.0f, 0, "OPPONENT 1 FINISHED FIRST: YOU WERE 0 M FROM THE LINE"},
        {3, true, 0, 1240, "OPPONENT 3 FINISHED 1.24 S AFTER YOU, BEFORE YOUR RESULT WAS IN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failReasonText(c.opponent, c.playerFinished, c.metres, c.msAfter), c.says);
}

}  // namespace
}  // namespace qv
