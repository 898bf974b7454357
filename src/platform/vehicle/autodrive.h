#pragma once
// The --autodrive option: an AIDriver takes the wheel of the player's car (the object with the
// player's tag, VehicleSettings::playerTag, that carries a CarController, or whose parent or
// child does). Its path is the children of an object named "Waypoints", in order; without one,
// the path of the first opponent's AIDriver. Checked every frame, so every newly loaded level's
// car is taken over too.
namespace qv {

class Engine;

class AIDriver;

void installAutodrive(Engine& engine);
// The pace autodrive drives at: a clean run, quicker than the opponents, safe over the jumps.
void setCleanRunPace(AIDriver& driver);

}  // namespace qv
