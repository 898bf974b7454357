#pragma once
namespace qv {
class Engine;
// Adds the UISystem to an engine and fills runnerHooks().click: the script's click step finds a
// button by object path and presses and releases at its centre through the UI's own routing.
void installUi(Engine& engine);
}  // namespace qv
