#pragma once
// The --autodrive option: an AIDriver takes the wheel of the player's car (the object tagged
// "Player" that carries a CarController, or whose parent or child does). Its path is the children
// of an object named "Waypoints", in order; without one, the path of the first opponent's
// AIDriver. Checked every frame, so every newly loaded level's car is taken over too.
namespace qv {

class Engine;

void installAutodrive(Engine& engine);

}  // namespace qv
