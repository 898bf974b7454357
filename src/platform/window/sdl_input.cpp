/*
 * Collects SDL events into per-device state and turns that state into one consistent frame of
 * Input. handleEvent() passes each event to a handler that only updates sets, maps and flags;
 * poll() later merges them, reports the changes and remembers what it sent. That memory lets the
 * handlers tell a press some frame has seen from one that came and went between polls, which is
 * latched for the next poll. The tilt and motor objects are shared with outside holders and may
 * outlive the input source.
 */
#include "platform/window/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace qv {

std::string sdlKeyName(std::int32_t keycode) {
    std::string n = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which bytes of non-ASCII key names can be.
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return n;
}

bool isKeyName(const std::string& name) {
    // SDL reads names without regard to case; the game's names are exactly the lower-case ones.
    const SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    // The round trip rejects other spellings: "Up" finds a key but comes back as "up", so only
    // "up" passes.
    return k != SDLK_UNKNOWN && sdlKeyName(k) == name;
}

glm::vec3 landscapeAcceleration(const glm::vec3& d, int orientation) {
    switch (orientation) {
        case SDL_ORIENTATION_LANDSCAPE:  // the device's right side up
            // With the right side up, a resting device reads about (9.8, 0, 0), which becomes (0,
            // 9.8, 0): up is along y again.
            return {-d.y, d.x, d.z};
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED:  // its left side up
            return {d.y, -d.x, d.z};
        case SDL_ORIENTATION_PORTRAIT_FLIPPED:
            return {-d.x, -d.y, d.z};
        default:  // portrait, or unknown: as the sensor reports it
            return d;
    }
}

// Prefers the device's own accelerometer; a controller's when the device has none. Keeps its
// own copy of the readings, so it stays safe to read after the input source is replaced.
class SdlInput::Tilt : public TiltSource {
public:
    std::optional<glm::vec3> acceleration() const override {
        // Rotated on reading rather than on arrival, so a turn of the screen counts at once, even
        // for a stored sample.
        if (device) return landscapeAcceleration(*device, SDL_GetDisplayOrientation(0));
        return controller;  // held in front of the player: already in our axes
    }
    std::optional<glm::vec3> device, controller;
};

// The connected controllers' motors; SdlInput keeps the list current as pads come and go.
class SdlInput::Motors : public Rumble {
public:
    void pulse(float low, float high, int ms) override {
        auto strength = [](float v) {
            // Clamped before the cast, since converting an out-of-range float to an integer is
            // undefined. A strength of 0.5 becomes 32767.
            return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f);
        };
        for (SDL_GameController* pad : pads)
            SDL_GameControllerRumble(pad, strength(low), strength(high),
                                     static_cast<Uint32>(std::max(0, ms)));
    }
    std::vector<SDL_GameController*> pads;
};

SdlInput::SdlInput() : tilt_(std::make_shared<Tilt>()), motors_(std::make_shared<Motors>()) {}

std::shared_ptr<Rumble> SdlInput::rumble() const {
    return motors_;
}

std::shared_ptr<TiltSource> SdlInput::tiltSource() const {
    return tilt_;
}

SdlInput::~SdlInput() {
    // Others may still hold the motors, so the list is emptied before the handles close; a later
    // pulse then loops over nothing instead of using closed controllers.
    motors_->pads.clear();
    for (auto& [id, c] : controllers_)
        if (c.handle) SDL_GameControllerClose(c.handle);
    if (deviceAccel_) SDL_SensorClose(deviceAccel_);
}

void SdlInput::setWindowSize(glm::ivec2 points, glm::ivec2 pixels) {
    // A zero size would divide by zero below; the last good scale is kept instead.
    if (points.x <= 0 || points.y <= 0) return;
    windowPoints_ = glm::vec2(points);
    // A window of 1280x720 points drawn at 2560x1440 pixels gives a scale of 2, so a mouse at
    // (100, 50) lands on pixel (200, 100).
    pixelsPerPoint_ = glm::vec2(pixels) / glm::vec2(points);
}

glm::vec2 SdlInput::toPixels(glm::vec2 points) const {
    return points * pixelsPerPoint_;
}

void SdlInput::openSensors() {
    // Keeps a repeated call from opening a second sensor. The loop takes the first accelerometer
    // that really opens and passes over those that fail.
    if (deviceAccel_) return;
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            deviceAccel_ = SDL_SensorOpen(i);
            if (deviceAccel_) {
                log::infof("tilt: accelerometer '{}'", SDL_SensorGetName(deviceAccel_));
                return;
            }
        }
}

void SdlInput::refreshControllerTilt() {
    tilt_->controller.reset();
    for (auto& [id, c] : controllers_)
        if (c.accel) {
            tilt_->controller = c.accel;
            return;
        }
}

void SdlInput::removeController(std::int32_t instance) {
    auto it = controllers_.find(instance);
    if (it == controllers_.end()) return;
    // The motors must forget the handle before it is closed, or the next pulse would use a dead
    // pointer.
    std::erase(motors_->pads, it->second.handle);
    if (it->second.handle) SDL_GameControllerClose(it->second.handle);
    // The controller's held keys go with its entry, so the next poll releases them unless the
    // keyboard or another controller holds the same names.
    controllers_.erase(it);
    // Runs after the erase so that the departed controller's reading cannot be picked again.
    refreshControllerTilt();
}

namespace {
const char* controllerKey(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "right";
        case SDL_CONTROLLER_BUTTON_A:
            return "space";
        case SDL_CONTROLLER_BUTTON_B:
            return "pad_b";  // back in menus and panels
        case SDL_CONTROLLER_BUTTON_START:
            return "escape";
        case SDL_CONTROLLER_BUTTON_Y:
            return "pad_y";  // reset the car, whatever key the keyboard resets with
        default:
            return nullptr;
    }
}
}  // namespace

bool SdlInput::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            onKey(e);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // touches come as fingers
            mouse_ = toPixels({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            onMouseButton(e);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            onFinger(e);
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added controller SDL gives a device index, but for a removed one the joystick
            // instance id, which is the key of controllers_. The two are not interchangeable.
            addController(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            removeController(e.cdevice.which);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            onControllerAxis(e);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            onControllerButton(e);
            return true;
        case SDL_CONTROLLERSENSORUPDATE:
            onControllerSensor(e);
            return true;
        case SDL_SENSORUPDATE:
            // Other sensors may report too; only samples of the one opened here are kept.
            if (deviceAccel_ && e.sensor.which == SDL_SensorGetInstanceID(deviceAccel_))
                tilt_->device = glm::vec3(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]);
            return true;
        default:
            return false;
    }
}

void SdlInput::onKey(const SDL_Event& e) {
    const std::string name = sdlKeyName(e.key.keysym.sym);
    if (name.empty()) return;
    // A release is latched only if the key was held here and the last poll had not reported it. A
    // key already reported simply leaves the set, and the next poll sends its release.
    if (e.type == SDL_KEYDOWN) {
        keysDown_.insert(name);  // repeats change nothing
    } else if (keysDown_.erase(name) && !sentDown_.count(name)) {
        pressedThenReleased_.insert(name);  // never seen held by a frame
    }
}

void SdlInput::onMouseButton(const SDL_Event& e) {
    if (e.button.which == SDL_TOUCH_MOUSEID) return;
    if (e.button.button != SDL_BUTTON_LEFT) return;
    mouse_ = toPixels({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_ = true;
    } else if (mouseDown_) {
        mouseDown_ = false;
        // Never seen held by a frame: the next poll shows it held, the one after not.
        if (!mouseSentDown_) mouseClickQueued_ = true;
    }
}

void SdlInput::onFinger(const SDL_Event& e) {
    // Finger positions are fractions of the window: (0.5, 0.5) in 1280x720 points at scale 2 is
    // pixel (1280, 720).
    const glm::vec2 p = glm::vec2(e.tfinger.x, e.tfinger.y) * windowPoints_ * pixelsPerPoint_;
    auto it = fingers_.find(e.tfinger.fingerId);
    if (e.type == SDL_FINGERDOWN) {
        if (it == fingers_.end()) {
            Finger f;
            // Touches get small ids of our own in order of arrival, in place of SDL's finger ids;
            // the count restarts once no finger is left.
            f.id = nextFingerId_++;
            f.pos = p;
            fingers_[e.tfinger.fingerId] = f;
        }
    } else if (it != fingers_.end()) {
        it->second.pos = p;
        it->second.moved = true;
        // Only marked here. The entry stays until poll() has reported the end, otherwise a quick
        // tap would vanish unseen.
        if (e.type == SDL_FINGERUP) it->second.ended = true;
    }
}

void SdlInput::addController(int deviceIndex) {
    SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
    if (!gc) return;
    const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    if (controllers_.count(id)) {
        // SDL counts opens of the same controller, so this drops only the extra one and the stored
        // handle stays valid.
        SDL_GameControllerClose(gc);  // already open (reported twice at start-up)
        return;
    }
    controllers_[id].handle = gc;
    motors_->pads.push_back(gc);
    if (SDL_GameControllerHasSensor(gc, SDL_SENSOR_ACCEL))
        SDL_GameControllerSetSensorEnabled(gc, SDL_SENSOR_ACCEL, SDL_TRUE);
    log::infof("controller connected: {}", SDL_GameControllerName(gc));
}

void SdlInput::onControllerAxis(const SDL_Event& e) {
    auto it = controllers_.find(e.caxis.which);
    // The raw range is -32768 to 32767, so full left comes out slightly below -1; poll() clamps
    // it.
    if (it != controllers_.end())
        it->second.axes[e.caxis.axis] = static_cast<float>(e.caxis.value) / 32767.0f;
}

void SdlInput::onControllerButton(const SDL_Event& e) {
    auto it = controllers_.find(e.cbutton.which);
    const char* key = controllerKey(e.cbutton.button);
    if (it == controllers_.end() || !key) return;
    // A and Start also go by names of their own, which the player's keyboard choices never
    // move: the pad's handbrake and pause keep working whatever keys were bound.
    const char* own = e.cbutton.button == SDL_CONTROLLER_BUTTON_A       ? "pad_a"
                      : e.cbutton.button == SDL_CONTROLLER_BUTTON_START ? "pad_start"
                                                                        : nullptr;
    // Both names are tracked separately, so A presses "space" and "pad_a" together. Buttons
    // without a second name skip the null.
    for (const char* name : {key, own}) {
        if (!name) continue;
        if (e.type == SDL_CONTROLLERBUTTONDOWN)
            it->second.keys.insert(name);
        else if (it->second.keys.erase(name) && !sentDown_.count(name))
            pressedThenReleased_.insert(name);
    }
}

void SdlInput::onControllerSensor(const SDL_Event& e) {
    auto it = controllers_.find(e.csensor.which);
    if (it != controllers_.end() && e.csensor.sensor == SDL_SENSOR_ACCEL)
        it->second.accel = glm::vec3(e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]);
}

void SdlInput::poll(Input& in) {
    // Keys: the keyboard's and the controllers' together; a key pressed and released since the
    // last frame is held for this one.
    std::set<std::string> held = keysDown_;
    for (auto& [id, c] : controllers_) held.insert(c.keys.begin(), c.keys.end());
    held.insert(pressedThenReleased_.begin(), pressedThenReleased_.end());
    pressedThenReleased_.clear();
    // Only names sent earlier and no longer held are released. A tapped "w" is therefore held in
    // this poll, remembered in sentDown_, and released in the next.
    for (const std::string& k : sentDown_)
        if (!held.count(k)) in.setKey(k, false);
    for (const std::string& k : held) in.setKey(k, true);
    sentDown_ = held;

    // Mouse.
    const bool down = mouseDown_ || mouseClickQueued_;
    mouseClickQueued_ = false;
    in.setPointer(mouse_, down);
    mouseSentDown_ = down;

    // Touches.
    std::vector<Touch> touches;
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = it->second;
        Touch t{f.id, f.pos, Touch::Phase::Stationary};
        // Began wins over an end that has already arrived: a tap between two polls shows as Began
        // now and Ended next time, and is erased only then.
        if (!f.reportedBegin) {
            t.phase = Touch::Phase::Began;
            f.reportedBegin = true;
        } else if (f.ended) {
            t.phase = Touch::Phase::Ended;
        } else if (f.moved) {
            t.phase = Touch::Phase::Moved;
        }
        f.moved = false;
        touches.push_back(t);
        if (t.phase == Touch::Phase::Ended)
            it = fingers_.erase(it);
        else
            ++it;
    }
    if (fingers_.empty()) nextFingerId_ = 0;
    in.setTouches(std::move(touches));

    // Controller axes: the first controller that is pushed drives.
    float steer = 0, throttle = 0, brake = 0;
    for (auto& entry : controllers_) {
        // A named reference, not a structured binding: Clang 14 lets no lambda capture one.
        const Controller& c = entry.second;
        auto axis = [&c](int a) {
            auto it = c.axes.find(a);
            return it == c.axes.end() ? 0.0f : it->second;
        };
        float x = axis(SDL_CONTROLLER_AXIS_LEFTX);
        // Subtracting the dead zone and rescaling avoids a jump at its edge. With 0.15, a push of
        // 0.575 gives 0.425 / 0.85 = 0.5, and copysign restores the side.
        x = std::abs(x) < stickDeadZone
                ? 0.0f
                : std::copysign((std::abs(x) - stickDeadZone) / (1 - stickDeadZone), x);
        const float rt = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        const float lt = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        // Steering comes from the first controller, by instance id, outside its dead zone, while
        // each trigger takes the strongest pull among them all. Trigger values are not rescaled,
        // so 0.06 passes as 0.06.
        if (steer == 0) steer = std::clamp(x, -1.0f, 1.0f);
        if (rt > triggerDeadZone) throttle = std::max(throttle, std::min(rt, 1.0f));
        if (lt > triggerDeadZone) brake = std::max(brake, std::min(lt, 1.0f));
    }
    if (!controllers_.empty()) {
        in.setAxis("steer", steer);
        in.setAxis("throttle", throttle);
        in.setAxis("brake", brake);
    }
}

SdlInput* installSdlInput(Engine& engine) {
    auto src = std::make_unique<SdlInput>();
    // Taken before the move below empties src. The engine owns the object, so the pointer is good
    // only while the engine keeps this input source.
    SdlInput* raw = src.get();
    engine.provide<TiltSource>(raw->tiltSource());
    engine.setInputSource(std::move(src));
    return raw;
}

}  // namespace qv
