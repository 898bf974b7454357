#pragma once
namespace qv {
// Registers the ad manager, the house promotions, share and screenshot, and their static slots.
void registerServiceTypes();
}  // namespace qv
