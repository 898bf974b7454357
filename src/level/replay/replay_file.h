#pragma once
// A recorded run of a level: the inputs the player's car drove by in every physics step, the
// frame steps the run took, and the clock it began from, plus the level, car and course data it
// was driven on. Playing the same inputs over the same frames from the same clock gives the
// same race to the last bit, because everything else in a level run is deterministic.
//
// Stored as one JSON object, every number written to read back exactly; runs of equal frames
// and of equal values of each input are written once with their count, so a run on the keys
// stays a few kilobytes (an autodriven one, steering a little every step, some tens).
// Poses of the car for its ghost are kept in a file of their own beside it.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

struct Replay {
    static constexpr int kFormat = 1;
    std::string version;  // of the game that recorded it
    int level = 0;
    std::string scene;
    int car = 0;
    std::string course;
    std::uint32_t seed = 0;
    std::uint64_t dataHash = 0;  // of the course data (see CourseInfo::dataHash)
    Engine::ClockState start;    // the clock just before the level's first frame
    std::vector<double> frames;  // unscaled step of each frame from the level's first
    std::vector<DrivenStep> steps;
    // Frames (counted from the level's first, 0) in which the player paused or resumed: a pause
    // holds the game's time, so it is part of the run as much as the inputs are.
    std::vector<long> pauses;
    // Frames in which the player pressed the reset key (the car's own resets, when stuck or
    // upside down, follow from the race and are not kept).
    std::vector<long> resets;
    // What the run came to: its race time and stunt points at the finish.
    std::int32_t timeMs = 0, stunt = 0;
};

std::string replayToJson(const Replay& r);
// False with one line in `error` on a file that is not a replay.
bool replayFromJson(const std::string& text, Replay& r, std::string& error);
// False with one line in `error` when the replay was made by another version or on other
// course data than the one installed.
bool replayFitsThisGame(const Replay& r, const std::string& version, std::string& error);

bool loadReplayFile(const std::string& path, Replay& r, std::string& error);
// Through a temporary file and a rename: a crash leaves the old file or the new one, whole.
bool saveTextFile(const std::string& path, const std::string& text, std::string& error);

// Where a level's best run lives in the data folder: <dir>/replays/level3.replay.json.
std::string bestReplayPath(const std::string& dataDir, int level);
std::string bestGhostPath(const std::string& dataDir, int level);

// The car's pose every few physics steps of a run, for its ghost.
struct GhostTrack {
    static constexpr int kStepsPerPose = 5;  // ten poses a second
    int car = 0;
    std::uint64_t dataHash = 0;
    std::vector<glm::vec3> positions;
    std::vector<glm::quat> rotations;
};
std::string ghostToJson(const GhostTrack& g);
bool ghostFromJson(const std::string& text, GhostTrack& g, std::string& error);

}  // namespace qv
