#pragma once
// Steering settings for every car, and the mapper that turns the player's controls into car
// inputs. The keyboard/gamepad axes and the on-screen pedals always work; the on-screen wheel and
// device tilt feed steering only while their flag is set.
#include <memory>
#include <string>

namespace qv {

class Input;
class CarController;

struct VehicleSettings {
    static bool steerByTilt;   // default false
    static bool steerByWheel;  // default false
    // The tag of the car the player drives (read by CarController and --autodrive). The game
    // names it at start-up; the engine compares no tag of its own, so empty means none.
    static std::string playerTag;
    // Registers both as static slots (reset on each new Engine).
    static void registerSlots();
};

// A device the mapper can read: the on-screen wheel widget or the tilt sensor implement it.
class SteeringSource {
public:
    virtual ~SteeringSource() = default;
    virtual float steer() const = 0;  // -1..1
};

// A scripted source for tests and the headless runner.
class ScriptedSteering : public SteeringSource {
public:
    float value = 0;
    float steer() const override { return value; }
};

struct VehicleCommand {
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
    // No analogue source steers (keys or nothing): the car eases the steering in and out.
    bool digitalSteer = false;
};

class VehicleInput {
public:
    virtual ~VehicleInput() = default;
    virtual VehicleCommand read(const Input& in) const = 0;
};

// The default mapper. Reads the Input axes "throttle", "steer", "brake", "handbrake" (from
// on-screen pedals, gamepad or scripts) and the keys the player bound (activeKeyBindings(): by
// default up/down/left/right, w/a/s/d and space); adds
// the wheel's or tilt's steering when the matching VehicleSettings flag is set.
class DefaultVehicleInput : public VehicleInput {
public:
    VehicleCommand read(const Input& in) const override;
    void setWheel(std::shared_ptr<SteeringSource> s) { wheel_ = std::move(s); }
    void setTilt(std::shared_ptr<SteeringSource> s) { tilt_ = std::move(s); }

private:
    std::shared_ptr<SteeringSource> wheel_, tilt_;
};

// What the player's car drives by in one physics step, after the player's controls or a driver
// (--autodrive) have set it: the level at which replays record and play back runs, so a change
// to how keys become inputs never invalidates a recorded run.
struct DrivenStep {
    float throttle = 0, brake = 0, steer = 0, handbrake = 0;
    bool byPlayer = false;  // the player's controls, not a driver, set it
};

// Sees every physics step of the player's car and may replace its inputs (a replay playing
// back). An engine service: at most one per run.
class DrivingTap {
public:
    virtual ~DrivingTap() = default;
    virtual void step(DrivenStep& inputs) = 0;
};

// The mapper player cars use: the engine's VehicleInput service if one was provided, otherwise
// one shared DefaultVehicleInput.
const VehicleInput& playerVehicleInput(const class Engine& engine);

}  // namespace qv
