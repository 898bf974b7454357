#include "level/hud/level_clock.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/ui/graphic.h"

namespace qv {

std::string formatLevelClock(float elapsedSeconds) {
    const int minutes = static_cast<int>(elapsedSeconds) / 60;
    const double seconds = std::fmod(static_cast<double>(elapsedSeconds), 60.0);
    // {fmt} ignores the locale unless asked, so the separator stays ".".
    return fmt::format("{}:{:.2f}", minutes, seconds);
}

void LevelClock::start() {
    starttimer1 = static_cast<float>(engine().time());
}

void LevelClock::update() {
    const float elapsed = static_cast<float>(engine().time()) - starttimer1;
    if (timertext) timertext->setText(formatLevelClock(elapsed));
}

void LevelClock::describe(ClassInfo<LevelClock>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"timertext"});
    c.field("timertext", &LevelClock::timertext);
}

}  // namespace qv
