#pragma once
// The window's user settings, kept in <dataDir>/window.json: size, fullscreen and vsync. Read at
// start-up; the size and fullscreen flag are written back when the window closes.
#include <string>

namespace qv {

struct WindowSettings {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
};

// Defaults for a missing or damaged file (a damaged file is logged, never deleted).
WindowSettings loadWindowSettings(const std::string& dataDir);
bool saveWindowSettings(const std::string& dataDir, const WindowSettings& s);

}  // namespace qv
