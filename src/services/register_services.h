#pragma once
namespace qv {
class Registry;
// Registers the ad manager, the house promotions, share and screenshot, and their static slots.
void registerServiceTypes(Registry& r);
}  // namespace qv
