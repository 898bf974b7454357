#include "level/replay/race_recorder.h"

#include "game_data/course_info.h"
#include "level/car_recovery.h"
#include "level/game_manager.h"
#include "platform/core/game_object.h"
#include "platform/services/app_services.h"

namespace qv {

RaceRecorder::RaceRecorder(Engine& engine) : engine_(engine), lastFrameEnd_(engine.clockState()) {}

RaceRecorder& RaceRecorder::install(Engine& engine) {
    if (RaceRecorder* r = engine.system<RaceRecorder>()) return *r;
    RaceRecorder* r = engine.addSystem(std::make_unique<RaceRecorder>(engine));
    // The engine owns the system; the service slot only points at it.
    engine.provide<DrivingTap>(std::shared_ptr<DrivingTap>(r, [](DrivingTap*) {}));
    return *r;
}

void RaceRecorder::begin(int level, int car, GameObject* playerCar) {
    replay_ = Replay{};
    ghost_ = GhostTrack{};
    replay_.version = appServices(engine_).version();
    replay_.level = level;
    replay_.car = car;
    if (const CourseInfo* c = courseInfo(level)) {
        replay_.course = c->file;
        replay_.seed = c->seed;
        replay_.dataHash = c->dataHash;
        replay_.scene = "scene" + c->file.substr(std::string("course").size());
    }
    replay_.start = lastFrameEnd_;
    // begin() runs inside the level's first frame, after this frame's input phase.
    replay_.frames.push_back(engine_.unscaledDeltaTime());
    ghost_.car = car;
    ghost_.dataHash = replay_.dataHash;
    car_.reset(playerCar);
    recording_ = true;
}

void RaceRecorder::notePause() {
    // A press in a frame counts for that frame (played back before its scene phase, where a
    // click on the pause button lands); one between frames (a script's call) for the next.
    if (recording_) replay_.pauses.push_back(long(replay_.frames.size()) - (inFrame_ ? 1 : 0));
}

void RaceRecorder::noteReset() {
    // The key is read in the scene phase, always within a frame.
    if (recording_) replay_.resets.push_back(long(replay_.frames.size()) - 1);
}

void RaceRecorder::afterInput() {
    inFrame_ = true;
    if (recording_) replay_.frames.push_back(engine_.unscaledDeltaTime());
}

void RaceRecorder::step(DrivenStep& inputs) {
    if (recording_) replay_.steps.push_back(inputs);
}

void RaceRecorder::fixedStep(double) {
    if (!recording_ || replay_.steps.empty()) return;
    const std::size_t n = replay_.steps.size();
    const std::size_t k = GhostTrack::kStepsPerPose;
    if ((n - 1) % k != 0 || ghost_.positions.size() != (n - 1) / k) return;
    if (GameObject* car = car_.get()) {
        ghost_.positions.push_back(car->transform().position());
        ghost_.rotations.push_back(car->transform().rotation());
    }
}

void RaceRecorder::endFrame() {
    inFrame_ = false;
    lastFrameEnd_ = engine_.clockState();
}

void ReplayDriver::step(DrivenStep& inputs) {
    if (next_ < replay_->steps.size()) {
        inputs = replay_->steps[next_];
    } else {
        inputs = DrivenStep{};
    }
    ++next_;
}

void ReplayPauses::afterInput() {
    const std::vector<long>& pauses = replay_->pauses;
    while (next_ < pauses.size() && pauses[next_] <= frame_) {
        if (pauses[next_] == frame_)
            if (GameManager* level = engine_.findObjectOfType<GameManager>()) level->pause();
        ++next_;
    }
    const std::vector<long>& resets = replay_->resets;
    while (nextReset_ < resets.size() && resets[nextReset_] <= frame_) {
        if (resets[nextReset_] == frame_)
            if (auto* recovery = engine_.findObjectOfType<CarRecovery>()) recovery->pressReset();
        ++nextReset_;
    }
    ++frame_;
}

}  // namespace qv
