#pragma once
// Records the run of a level as it is played: from the level controller's start, the frame
// step of every frame, what the player's car drives by in every physics step, and its pose
// every few steps for a ghost. The clock state at the end of each frame is kept so that a run
// can say which clock it began from. One per engine (an engine system and the run's driving
// tap); a run started again (restart) begins a new recording.
#include <memory>

#include "level/replay/replay_file.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

class GameObject;

class RaceRecorder : public EngineSystem, public DrivingTap {
public:
    explicit RaceRecorder(Engine& engine);

    // The level controller's start: a new recording of `level` driven in `car`.
    void begin(int level, int car, GameObject* playerCar);
    // No more frames or steps: the run is over.
    void stop() { recording_ = false; }
    // The player paused or resumed in this frame.
    void notePause();
    // The player pressed the reset key in this frame.
    void noteReset();
    bool recording() const { return recording_; }
    // Physics steps recorded since begin().
    long steps() const { return long(replay_.steps.size()); }

    Replay& replay() { return replay_; }
    const GhostTrack& ghost() const { return ghost_; }

    void afterInput() override;
    void fixedStep(double dt) override;
    void endFrame() override;
    void step(DrivenStep& inputs) override;

    // Installs one recorder and makes it the run's driving tap.
    static RaceRecorder& install(Engine& engine);

private:
    Engine& engine_;
    Engine::ClockState lastFrameEnd_;
    Replay replay_;
    GhostTrack ghost_;
    Ref<GameObject> car_;
    bool recording_ = false;
    bool inFrame_ = false;  // between the input phase and the end of a frame
};

// Plays a recorded run's inputs back into the player's car, one recorded step per physics step
// (nothing once they run out), and feeds its frame steps to the engine's clock.
class ReplayDriver : public DrivingTap {
public:
    explicit ReplayDriver(std::shared_ptr<const Replay> replay) : replay_(std::move(replay)) {}
    void step(DrivenStep& inputs) override;
    std::size_t played() const { return next_; }

private:
    std::shared_ptr<const Replay> replay_;
    std::size_t next_ = 0;
};

// Presses the level's pause and the car's reset in the frames the recorded run did, before
// anything else of the frame runs, as a click on the pause button or the reset key would.
class ReplayPauses : public EngineSystem {
public:
    ReplayPauses(Engine& engine, std::shared_ptr<const Replay> replay)
        : engine_(engine), replay_(std::move(replay)) {}
    void afterInput() override;

private:
    Engine& engine_;
    std::shared_ptr<const Replay> replay_;
    long frame_ = 0;
    std::size_t next_ = 0, nextReset_ = 0;
};

}  // namespace qv
