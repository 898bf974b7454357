#pragma once
namespace qv {
// Registers the front-end screens (splash, loading, main menu, garage, level selection) and
// their static slots.
void registerFrontendTypes();
}  // namespace qv
