#pragma once
namespace qv {
class Engine;
// Adds the UISystem to an engine and fills runnerHooks().click: the script's click step finds a
// button by object path and presses and releases at its centre through the UI's own routing.
// Also provides the player's vehicle input mapper with the on-screen wheel and the tilt as its
// steering sources (unless the engine already has a mapper).
void installUi(Engine& engine);
}  // namespace qv
