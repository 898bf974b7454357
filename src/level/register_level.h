#pragma once
namespace qv {
// Registers the level components and their static slots.
void registerLevelTypes();
}  // namespace qv
