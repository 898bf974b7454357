#pragma once
// `quorvane --replay FILE`: plays a recorded run of a level back, headless or in a window, and
// says whether it came to the same finish time and stunt points as when it was driven.
#include <memory>
#include <string>

#include "level/replay/replay_file.h"

namespace qv {

class Engine;

// Reads the file and checks it fits this game and its course data; null with one line in
// `error` otherwise.
std::shared_ptr<const Replay> openReplay(const std::string& path, std::string& error);
// Sets the engine up to play it: the recorded car on an in-memory store (watching a run changes
// no saved progress), its inputs into the player's car, the clock it began from and its level.
void startReplay(Engine& engine, std::shared_ptr<const Replay> replay);
// After the run: prints how it ended on stdout; 0 when it reproduced the recorded result, 1
// (with one line on stderr) when it did not.
int finishReplay(Engine& engine, const Replay& replay, const std::string& path);

}  // namespace qv
