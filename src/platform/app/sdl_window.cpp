/*
 * Opens the game's window with an OpenGL 3.3 core context through SDL and turns SDL events into
 * the game's Input. Once open() has made the Impl, its destructor releases whatever exists so far,
 * so a failed step just returns. poll() ages the touches left from the call before, drains the
 * event queue, then hands over the pointer, touches and controller axes. The settings read by
 * open() follow resizes and fullscreen switches and are saved when the window object goes away.
 */
#include "platform/app/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace qv {

// Owns the SDL handles and the pointer and touch state kept between polls. Make one only after
// SDL_InitSubSystem has succeeded, because the destructor gives back that call's hold on both
// subsystems.
struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    std::map<SDL_FingerID, Touch> touches;
    bool mouseDown = false;
    glm::vec2 mouse{0};

    // The order matters: the context goes before its window, and the handles before the subsystems
    // they belong to.
    ~Impl() {
        for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_EnableScreenSaver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }
};

// Lower-cased SDL key name: SDLK_LEFT gives "left" and SDLK_ESCAPE gives "escape", the same
// strings padButtonKey returns, so a pad button can stand in for a key.
std::string keyNameFor(int keycode) {
    std::string n = SDL_GetKeyName(SDL_Keycode(keycode));
    // The unsigned char parameter matters, since tolower is undefined for negative values, which
    // the bytes of a non-ASCII key name can be.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    return n;
}

// Tests the environment first, so without a display variable SDL is not started at all. SDL counts
// subsystem starts, so the quit below undoes just this function's own start and leaves an open
// window alone.
bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::string(driver) == "offscreen") return false;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const bool ok = SDL_GetNumVideoDisplays() > 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlWindow::~SdlWindow() {
    // Remember the windowed size, not the fullscreen one.
    if (!dataDir_.empty()) saveWindowSettings(dataDir_, settings_);
}

std::shared_ptr<SdlWindow> SdlWindow::open(const std::string& dataDir, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = fmt::format("SDL cannot open the display: {}", SDL_GetError());
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    const WindowSettings s = loadWindowSettings(dataDir);
    // SDL reads these attributes while creating the window and context, so they have to be set
    // before SDL_CreateWindow.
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
    // The swap interval belongs to the current context, hence after SDL_GL_MakeCurrent. A refusal
    // is logged only if vsync was wanted.
    if (SDL_GL_SetSwapInterval(s.vsync ? 1 : 0) != 0 && s.vsync)
        log::info("vsync is not available; frames are not capped");
    // The game never lets the screen sleep while it runs.
    SDL_DisableScreenSaver();
    auto w = std::shared_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
    w->settings_ = s;
    w->dataDir_ = dataDir;
    return w;
}

void SdlWindow::makeCurrent() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }

// At least 1 by 1 even when SDL reports 0, so a caller can divide by either side.
glm::ivec2 SdlWindow::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

void SdlWindow::swap() { SDL_GL_SwapWindow(impl_->window); }

std::string SdlWindow::describe() const {
    return fmt::format("SDL window ({})", SDL_GetCurrentVideoDriver());
}

void SdlWindow::toggleFullscreen() {
    settings_.fullscreen = !settings_.fullscreen;
    SDL_SetWindowFullscreen(impl_->window, settings_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

namespace {

// Raw 4915 is just under 0.15 and gives 0, while 4916 gives about 0.15: values past the dead zone
// are not rescaled. The clamp is for -32768, which divides to slightly below -1.
float axisValue(SDL_GameController* pad, SDL_GameControllerAxis a) {
    const float v = SDL_GameControllerGetAxis(pad, a) / 32767.0f;
    return std::abs(v) < 0.15f ? 0.0f : std::clamp(v, -1.0f, 1.0f);  // stick dead zone
}

// Key name a controller button is reported under, or nullptr for a button that poll() ignores. The
// D-pad shares its names with the arrow keys.
const char* padButtonKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return "pad a";
        case SDL_CONTROLLER_BUTTON_B: return "pad b";
        case SDL_CONTROLLER_BUTTON_X: return "pad x";
        case SDL_CONTROLLER_BUTTON_Y: return "pad y";
        case SDL_CONTROLLER_BUTTON_START: return "escape";  // pause, as Esc does
        case SDL_CONTROLLER_BUTTON_BACK: return "pad back";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "pad lb";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "pad rb";
        default: return nullptr;
    }
}

}  // namespace

void SdlWindow::poll(Input& input) {
    Impl& w = *impl_;
    // A finger that sends no event during this call counts as resting.
    for (auto& [id, t] : w.touches)
        if (t.phase == Touch::Phase::Began || t.phase == Touch::Phase::Moved)
            t.phase = Touch::Phase::Stationary;
    // Lifted fingers are dropped here, before new events are read, so the game has had one call's
    // worth of touches with the Ended phase in it.
    std::erase_if(w.touches, [](const auto& kv) { return kv.second.phase == Touch::Phase::Ended; });
    const glm::ivec2 size = drawableSize();
    int winW = 1, winH = 1;
    // For example, a window 1280 points wide with 2560 drawable pixels gives a scale of 2, and a
    // mouse x of 100 becomes 200.
    SDL_GetWindowSize(w.window, &winW, &winH);
    // Mouse positions come in window points; the UI works in drawable pixels (high-DPI).
    const glm::vec2 scale(float(size.x) / std::max(1, winW), float(size.y) / std::max(1, winH));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                // toggleFullscreen() flips the flag before it asks SDL for the switch, so the size
                // event that follows is skipped and the last windowed size stays in the settings.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !settings_.fullscreen) {
                    settings_.width = e.window.data1;
                    settings_.height = e.window.data2;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                const SDL_Keycode k = e.key.keysym.sym;
                // Without the repeat test, holding F11 would keep flipping between window and
                // fullscreen.
                if (down && !e.key.repeat &&
                    (k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                    toggleFullscreen();
                if (!e.key.repeat) input.setKey(keyNameFor(k), down);
                break;
            }
            case SDL_MOUSEMOTION:
                // SDL also makes mouse events out of touches. Skipping those keeps one finger from
                // acting as both a touch and the pointer.
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    w.mouse = glm::vec2(e.motion.x, e.motion.y) * scale;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    w.mouse = glm::vec2(e.button.x, e.button.y) * scale;
                    w.mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The first event of a finger creates its entry, and later ones update it.
                Touch& t = w.touches[e.tfinger.fingerId];
                t.id = int(e.tfinger.fingerId);
                // SDL gives finger positions as fractions of the window, so 0.5 across 1920 pixels
                // is 960.
                t.position = glm::vec2(e.tfinger.x * size.x, e.tfinger.y * size.y);
                t.phase = e.type == SDL_FINGERDOWN   ? Touch::Phase::Began
                          : e.type == SDL_FINGERUP   ? Touch::Phase::Ended
                                                     : Touch::Phase::Moved;
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // Here `which` is a device index, but in the removal event it is an instance id.
                // The map is keyed by instance id so that removal can find the pad.
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    w.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                    log::infof("game controller connected: {}", SDL_GameControllerName(pad));
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (auto it = w.pads.find(e.cdevice.which); it != w.pads.end()) {
                    SDL_GameControllerClose(it->second);
                    w.pads.erase(it);
                    log::info("game controller disconnected");
                }
                break;
            // Buttons count from any opened controller, unlike the axes below, which come from
            // one.
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (const char* key = padButtonKey(e.cbutton.button))
                    input.setKey(key, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            default: break;
        }
    }
    input.setPointer(w.mouse, w.mouseDown);
    std::vector<Touch> touches;
    for (auto& [id, t] : w.touches) touches.push_back(t);
    input.setTouches(std::move(touches));
    // The first connected controller drives: left stick steers, triggers are the pedals.
    float steer = 0, throttle = 0, brake = 0, handbrake = 0;
    // The map is ordered by instance id, and SDL hands these out in rising order, so begin() is
    // the earliest connected pad still present.
    if (!w.pads.empty()) {
        SDL_GameController* pad = w.pads.begin()->second;
        steer = axisValue(pad, SDL_CONTROLLER_AXIS_LEFTX);
        throttle = std::max(0.0f, axisValue(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        brake = std::max(0.0f, axisValue(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        // Button A also arrives as the key "pad a" through the button events above.
        handbrake = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A) ? 1.0f : 0.0f;
    }
    // Written on each call even with no controller, so unplugging one in mid-throttle brings the
    // axes back to 0.
    input.setAxis("steer", steer);
    input.setAxis("throttle", throttle);
    input.setAxis("brake", brake);
    input.setAxis("handbrake", handbrake);
}

}  // namespace qv
