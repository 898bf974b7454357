#include "level/timer.h"

#include <fmt/format.h>

#include <cmath>

namespace qv {

std::string formatLevelClock(float elapsedSeconds) {
    const int minutes = static_cast<int>(elapsedSeconds) / 60;
    const double seconds = std::fmod(static_cast<double>(elapsedSeconds), 60.0);
    // {fmt} ignores the C locale unless asked, so the separator stays ".".
    return fmt::format("{}:{:.2f}", minutes, seconds);
}

}  // namespace qv
