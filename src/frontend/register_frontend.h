#pragma once
namespace qv {
class Registry;
// Registers the front-end screens (splash, loading, main menu, garage, level selection) and
// their static slots.
void registerFrontendTypes(Registry& r);
}  // namespace qv
