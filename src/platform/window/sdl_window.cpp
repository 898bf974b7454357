/*
 * Opens the game's SDL window, keeps its settings current and feeds its events to the input layer.
 * A run may call displayAvailable first; open then starts SDL's subsystems, creates the window and
 * its OpenGL context, and wraps both in an SdlWindow. After that, pump drains the event queue and
 * swap presents a picture, pacing it when vsync was refused. User changes from resizing,
 * toggleFullscreen and apply meet in settings_, which the destructor writes out before the SDL
 * objects go.
 */
#include "platform/window/sdl_window.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/window/screen.h"

namespace qv {

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool capFrames = false;  // vsync asked for but not given: pace the swaps ourselves
    // Performance-counter reading taken at the end of the last paced swap; 0 means there is none
    // yet, so the first one doesn't wait.
    Uint64 lastSwap = 0;

    // Needs a current OpenGL context, since the swap interval belongs to it. SDL returns 0 on
    // success. With `on` false, capFrames ends up false too, so frames then run unpaced.
    void setVsync(bool on) {
        const bool synced = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 && on;
        if (on && !synced) log::info("vsync is not available; frames are paced at 144 per second");
        capFrames = on && !synced;
    }

    // The context goes before the window it was made for, and both before the video subsystem that
    // owns them.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_EnableScreenSaver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    }
};

namespace {
// When the server that DISPLAY or WAYLAND_DISPLAY names is gone, SDL falls back to a driver
// that draws into memory; its "window" is never seen and never closes.
bool showsWindows(const char* driver) {
    // SDL returns null when no video driver is running; that becomes an empty name and counts as
    // no window.
    const std::string d = driver ? driver : "";
    return !d.empty() && d != "offscreen" && d != "dummy";
}

// Builds the list for error texts, leaving out unset and empty variables: "DISPLAY=':0',
// WAYLAND_DISPLAY='wayland-0'" with both set.
std::string namedDisplays() {
    std::string s;
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v)
            s += fmt::format("{}{}='{}'", s.empty() ? "" : ", ", var, v);
    return s;
}
}  // namespace

bool displayAvailable(std::string& why) {
    why.clear();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::string(driver) == "offscreen") return false;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = fmt::format("{}: {}", namedDisplays(), SDL_GetError());
        return false;
    }
    const bool real = showsWindows(SDL_GetCurrentVideoDriver());
    const bool ok = real && SDL_GetNumVideoDisplays() > 0;
    if (ok) return true;  // stays connected for the window: see the header
    why = real ? fmt::format("{}: SDL sees no screen", namedDisplays())
               : fmt::format("{}: no display server answers", namedDisplays());
    // Gives back the reference taken above. SDL counts starts per subsystem, so each failing path
    // must leave the count as it found it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlWindow::~SdlWindow() {
    // Remember the windowed size, not the fullscreen one.
    if (!dataDir_.empty()) saveWindowSettings(dataDir_, settings_);
}

std::shared_ptr<SdlWindow> SdlWindow::open(const std::string& dataDir, std::string& error,
                                           WindowOverride override) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = fmt::format("SDL cannot open the display: {}", SDL_GetError());
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) log::info("no motion sensors: tilt is off");
    // From here on Impl's destructor undoes the start-up, so the early returns below need no
    // clean-up of their own.
    auto impl = std::make_unique<Impl>();
    if (!showsWindows(SDL_GetCurrentVideoDriver())) {
        error = fmt::format("SDL found no display, only its '{}' driver",
                            SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
        return nullptr;
    }
    // Two copies on purpose: `s` shapes the window opened now and takes the overrides, while
    // `saved` stays as read from disk and becomes settings_.
    const WindowSettings saved = loadWindowSettings(dataDir);
    WindowSettings s = saved;
    if (override.size.x > 0 && override.size.y > 0) {
        s.width = override.size.x;
        s.height = override.size.y;
        s.fullscreen = false;
    }
    if (override.uncapped) s.vsync = false;
    // SDL reads these attributes while creating the window and context, so they must be set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the picture is drawn in a framebuffer object
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow("Quorvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    s.width, s.height, flags);
    if (!impl->window) {
        error = fmt::format("cannot open a window: {}", SDL_GetError());
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = fmt::format("cannot make an OpenGL 3.3 core context: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    impl->setVsync(s.vsync);
    // The game keeps the screen awake while it runs (Screen::setNeverSleep can allow sleep).
    Screen::apply();
    // The constructor is private, so std::make_shared could not reach it.
    auto w = std::shared_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
    w->settings_ = saved;
    // An overridden window is not remembered: the player's own stays as it was.
    w->dataDir_ = override.size.x > 0 || override.uncapped ? std::string() : dataDir;
    return w;
}

void SdlWindow::makeCurrent() {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
}

glm::ivec2 SdlWindow::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    // Kept at 1 or more, so a caller can divide by either side even if SDL reports 0.
    return {std::max(1, w), std::max(1, h)};
}

void SdlWindow::swap() {
    SDL_GL_SwapWindow(impl_->window);
    if (!impl_->capFrames) return;
    // Worked in counter ticks: at 1,000,000,000 per second the budget is 6,944,444. If 2,000,000
    // have passed, the remaining 4,944,444 become a 4 ms delay, rounded down to whole
    // milliseconds.
    const Uint64 freq = SDL_GetPerformanceFrequency(), budget = freq / 144;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (impl_->lastSwap && now - impl_->lastSwap < budget)
        SDL_Delay(Uint32((budget - (now - impl_->lastSwap)) * 1000 / freq));
    // Read again after the delay, so the next interval starts from when this frame really ended.
    impl_->lastSwap = SDL_GetPerformanceCounter();
}

std::string SdlWindow::describe() const {
    return fmt::format("SDL window ({})", SDL_GetCurrentVideoDriver());
}

void SdlWindow::toggleFullscreen() {
    // Flipped before SDL is called, so the size event that follows is judged by the new state in
    // pump.
    settings_.fullscreen = !settings_.fullscreen;
    SDL_SetWindowFullscreen(impl_->window,
                            settings_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

std::vector<std::pair<int, int>> SdlWindow::resolutions() const {
    std::vector<std::pair<int, int>> out;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(impl_->window));
    // On failure the count is negative, the loop is skipped and the desktop's own size is offered
    // below, even if it is under 800x600.
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m;
        // A window smaller than the layout's smallest size is no choice worth offering.
        if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w >= 800 && m.h >= 600)
            out.emplace_back(m.w, m.h);
    }
    if (SDL_DisplayMode desk; out.empty() && SDL_GetDesktopDisplayMode(display, &desk) == 0)
        out.emplace_back(desk.w, desk.h);
    // Orders by area, then by width: 1200x1200 and 1600x900 both cover 1,440,000 pixels, and
    // 1200x1200 comes first. Equal pairs end up adjacent, which std::unique needs to drop sizes
    // listed once per refresh rate.
    std::sort(out.begin(), out.end(), [](auto a, auto b) {
        return a.first * a.second != b.first * b.second ? a.first * a.second < b.first * b.second
                                                        : a < b;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void SdlWindow::apply(const WindowMode& mode) {
    if (mode.vsync != settings_.vsync) impl_->setVsync(mode.vsync);
    if (!mode.fullscreen) {
        // Leaves fullscreen first, so that the size and position apply to a normal window.
        if (settings_.fullscreen) SDL_SetWindowFullscreen(impl_->window, 0);
        SDL_SetWindowSize(impl_->window, mode.width, mode.height);
        SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        settings_.width = mode.width;
        settings_.height = mode.height;
    } else if (!settings_.fullscreen) {
        // Fullscreen covers the desktop at its own size: no mode switch, no blank monitor.
        SDL_SetWindowFullscreen(impl_->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // Stored last, because the branches above compare the request with the old state.
    settings_.fullscreen = mode.fullscreen;
    settings_.vsync = mode.vsync;
}

bool SdlWindow::vsyncActive() const {
    // Asks SDL rather than settings_, so it is false while swap does the pacing, even though vsync
    // is switched on.
    return SDL_GL_GetSwapInterval() != 0;
}

void SdlWindow::pump(SdlInput& input) {
    int pw = 1, ph = 1;
    SDL_GetWindowSize(impl_->window, &pw, &ph);
    // Passes both sizes because they differ on high-DPI screens: window units against pixels.
    input.setWindowSize({pw, ph}, drawableSize());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            quit_ = true;
        } else if (e.type == SDL_WINDOWEVENT) {
            // A fullscreen size is not recorded, so the windowed one survives.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !settings_.fullscreen) {
                settings_.width = e.window.data1;
                settings_.height = e.window.data2;
            }
            SDL_GetWindowSize(impl_->window, &pw, &ph);
            // Refreshed within the loop, so input events later in the same queue are handled with
            // the new size.
            input.setWindowSize({pw, ph}, drawableSize());
        } else {
            // Key repeats are ignored, or holding F11 would keep flipping the mode. The key press
            // still reaches the input layer.
            if (e.type == SDL_KEYDOWN && !e.key.repeat &&
                (e.key.keysym.sym == SDLK_F11 ||
                 (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                toggleFullscreen();
            input.handleEvent(e);
        }
    }
}

// Takes an open window, whose start-up has already tried the sensor subsystem. Holding it by
// shared_ptr keeps SDL running until input_, declared later and so destroyed first, is gone.
WindowInputSource::WindowInputSource(std::shared_ptr<SdlWindow> w)
    : window_(std::move(w)), input_(std::make_unique<SdlInput>()) {
    input_->openSensors();
}

void WindowInputSource::poll(Input& in) {
    // Pumping comes first, so the report includes the events that have just arrived.
    window_->pump(*input_);
    input_->poll(in);
}

}  // namespace qv
