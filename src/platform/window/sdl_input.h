#pragma once
// Input from SDL: keyboard, mouse, multi-touch, game controllers (hot-plugged) and the tilt
// sensors (a device accelerometer, or a controller's motion sensor). The window layer pumps the
// SDL events and hands each one to handleEvent(); the engine's frame then calls poll(), which
// writes this frame's state into Input. A press and release that both arrive between two
// frames still show as a press in one frame and a release in the next, so no tap is lost.
//
// Keys are named by SDL's key names in lower case: "up", "w", "space", "escape", "f9",
// "return", "left shift". A controller drives the same names and axes as the keyboard and the
// on-screen controls: left stick x "steer", right trigger "throttle", left trigger "brake";
// d-pad as the arrow keys, A as "space" (handbrake), Start as "escape" (pause); A and Start
// also as "pad_a" and "pad_start", which no keyboard binding takes away; Y only as "pad_y"
// (reset), since the keyboard's reset key is the player's to move.
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/window/rumble.h"
#include "platform/window/tilt_source.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Sensor;

namespace qv {

// "Up" -> "up", "Left Shift" -> "left shift"; "" for an unknown key.
std::string sdlKeyName(std::int32_t keycode);
// True for a name sdlKeyName gives for some key: what a script may press.
bool isKeyName(const std::string& name);

// A device accelerometer reading (SDL's axes for the device held upright in portrait) turned
// into the landscape frame TiltSource uses, for SDL_DisplayOrientation `orientation`.
glm::vec3 landscapeAcceleration(const glm::vec3& device, int orientation);

class SdlInput : public InputSource {
public:
    SdlInput();
    ~SdlInput() override;

    // True when the event was an input event and was taken.
    bool handleEvent(const SDL_Event& e);
    // Mouse positions arrive in window points and touches as fractions of the window; both are
    // turned into drawable pixels.
    void setWindowSize(glm::ivec2 points, glm::ivec2 pixels);
    // Opens the device accelerometer when there is one (SDL's sensor subsystem must be
    // initialised). Controllers are opened as SDL reports them added.
    void openSensors();

    void poll(Input& in) override;

    // Tilt from the device accelerometer, else from a controller's motion sensor.
    std::shared_ptr<TiltSource> tiltSource() const;
    // Rumbles every connected controller; safe to keep after the input source is gone.
    std::shared_ptr<Rumble> rumble() const;
    int controllerCount() const { return static_cast<int>(controllers_.size()); }

    float stickDeadZone = 0.15f;
    float triggerDeadZone = 0.05f;

private:
    struct Finger {
        int id = 0;
        glm::vec2 pos{0};
        bool reportedBegin = false, ended = false, moved = false;
    };
    struct Controller {
        _SDL_GameController* handle = nullptr;
        std::map<int, float> axes;
        std::set<std::string> keys;
        std::optional<glm::vec3> accel;
    };
    class Tilt;
    class Motors;
    glm::vec2 toPixels(glm::vec2 points) const;
    // One handler per kind of event handleEvent takes.
    void onKey(const SDL_Event& e);
    void onMouseButton(const SDL_Event& e);
    void onFinger(const SDL_Event& e);
    void addController(int deviceIndex);
    void removeController(std::int32_t instance);
    void onControllerAxis(const SDL_Event& e);
    void onControllerButton(const SDL_Event& e);
    void onControllerSensor(const SDL_Event& e);
    void refreshControllerTilt();

    std::set<std::string> keysDown_;             // the keyboard's held keys
    std::set<std::string> pressedThenReleased_;  // down and up between two polls
    std::set<std::string> sentDown_;             // what the last poll reported held
    glm::vec2 mouse_{0};
    bool mouseDown_ = false, mouseClickQueued_ = false, mouseSentDown_ = false;
    std::map<std::int64_t, Finger> fingers_;
    int nextFingerId_ = 0;
    std::map<std::int32_t, Controller> controllers_;  // by joystick instance id
    _SDL_Sensor* deviceAccel_ = nullptr;
    glm::vec2 pixelsPerPoint_{1};
    glm::vec2 windowPoints_{1280, 720};
    std::shared_ptr<Tilt> tilt_;
    std::shared_ptr<Motors> motors_;
};

class Engine;
// Makes an SdlInput the engine's input source and its tilt the engine's TiltSource service.
// The window keeps the returned pointer to hand it events and window sizes.
SdlInput* installSdlInput(Engine& engine);

}  // namespace qv
