#pragma once
// The level clock on the HUD: game time since the component started, as "m:s.ss".
#include <string>

namespace qv {

// Minutes by truncation, then the float remainder of 60 with two decimals, neither padded; the
// separator is always ".". Just below a whole minute the seconds round up to "60.00".
std::string formatLevelClock(float elapsedSeconds);

}  // namespace qv
