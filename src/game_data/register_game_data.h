#pragma once
namespace qv {
// Registers the game-data components and their static slots.
void registerGameDataTypes();
}  // namespace qv
