#pragma once
// What the settings panel may change of the display while the game runs: the window's size,
// fullscreen and vsync, put into effect at once, and what the display and the driver really
// offer and gave. The SDL window provides it; runs without a window have none (the panel then
// says the choices apply at the next start). FixedDisplayControl is the recording twin.
#include <utility>
#include <vector>

namespace qv {

struct WindowMode {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool operator==(const WindowMode&) const = default;
};

class DisplayControl {
public:
    virtual ~DisplayControl() = default;
    // Window sizes the display offers, smallest first, each once.
    virtual std::vector<std::pair<int, int>> resolutions() const = 0;
    virtual void apply(const WindowMode& mode) = 0;
    // Whether swaps wait for the display's refresh as of now (the driver may refuse).
    virtual bool vsyncActive() const = 0;
};

class FixedDisplayControl : public DisplayControl {
public:
    std::vector<std::pair<int, int>> offered{{1024, 768}, {1280, 720}, {1920, 1080}};
    bool vsyncAvailable = true;
    WindowMode current;
    std::vector<WindowMode> applied;

    std::vector<std::pair<int, int>> resolutions() const override { return offered; }
    void apply(const WindowMode& mode) override {
        applied.push_back(mode);
        current = mode;
    }
    bool vsyncActive() const override { return vsyncAvailable && current.vsync; }
};

}  // namespace qv
