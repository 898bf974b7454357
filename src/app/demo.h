#pragma once
// The headless demo (--demo): one level driven by the AI from the countdown to the end, with
// what happened printed as it happens.
#include "app/options.h"

namespace qv {

class Engine;

// Before the engine starts: the scene and level the demo plays.
void prepareDemo(Options& options);
// After the level scene is loaded: plays it out and prints the story; returns the exit status.
int runDemo(Engine& engine, double maxSeconds);

}  // namespace qv
