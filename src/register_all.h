#pragma once
namespace qv {
// Registers every component type of the engine and the game with the reflection registry, and
// every static slot with its process-start value. Safe to call more than once.
void registerAllTypes();
}  // namespace qv
