/*
 * Checks the clock text for chosen elapsed times, then again under a global locale that writes
 * decimals with a comma.
 */
#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "level/hud/level_clock.h"

namespace qv {
namespace {

TEST(LevelClockText, MinutesAndSecondsWithHundredths) {
    struct Case {
        float elapsed;
        const char* text;
    };
    // Seconds carry no leading zero, and minutes are split off before rounding: 59.996 still has 0
    // whole minutes, so its seconds round up to 60.00.
    const Case cases[] = {
        {0.0f, "0:0.00"},     {7.5f, "0:7.50"},     {65.25f, "1:5.25"}, {600.5f, "10:0.50"},
        {59.996f, "0:60.00"}, {60.0f, "1:0.00"},    {0.004f, "0:0.00"}, {0.006f, "0:0.01"},
        {119.5f, "1:59.50"},  {3600.0f, "60:0.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatLevelClock(c.elapsed), c.text) << c.elapsed;
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(LevelClockText, DecimalSeparatorIgnoresTheGlobalLocale) {
    // A player's comma locale must not leak into the HUD.
    const std::locale saved = std::locale::global(std::locale(std::locale(), new CommaDecimal));
    const std::string text = formatLevelClock(7.5f);
    // Restored before the check, so the comma locale doesn't stay global for later tests.
    std::locale::global(saved);
    EXPECT_EQ(text, "0:7.50");
}

}  // namespace
}  // namespace qv
