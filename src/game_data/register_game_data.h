#pragma once
namespace qv {
class Registry;
// Registers the game-data components and their static slots.
void registerGameDataTypes(Registry& r);
}  // namespace qv
