/*
 * On F9, counts upward from the last number tried until a file name is free, then captures under
 * it.
 */
#include "services/take_screenshot.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/render/screenshot.h"

namespace qv {

void TakeScreenshot::describe(ClassInfo<TakeScreenshot>&) {}

std::string TakeScreenshot::fileName(int number) {
    return "screenshot" + std::to_string(number) + ".png";
}

void TakeScreenshot::update() {
    if (!engine().input().getKeyDown("f9")) return;
    std::string name;
    do {
        // Counting comes before the test, so the first name is screenshot1.png; if 1 and 2 exist,
        // 3 is used.
        ++screenshotCount;
        name = fileName(screenshotCount);
    } while (screenshotExists(engine(), name));
    captureScreenshot(engine(), name, ScreenshotFile::New);
}

}  // namespace qv
