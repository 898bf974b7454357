#include "frontend/loading_percentage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace qv {

void LoadingPercentage::describe(ClassInfo<LoadingPercentage>& c) {
    c.field("timeOfEach", &LoadingPercentage::timeOfEach)
        .field("levelTime", &LoadingPercentage::levelTime);
}

void LoadingPercentage::start() {
    timeOfEach = 0;
}

void LoadingPercentage::update() {
    if (timeOfEach > 99) return;
    timeOfEach += static_cast<float>(engine().timeScale()) / 20.0f;
    // The last step may overshoot 99 a little (more so at a high time scale): the display
    // never reads above 99.
    const long shown = std::min(std::lround(timeOfEach), 99L);
    if (Text* t = levelTime.get()) t->setText(std::to_string(shown));
}

}  // namespace qv
