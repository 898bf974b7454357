#pragma once
namespace qv {
class Registry;
// Registers CarController and AIDriver, and the steering settings' static slots.
void registerVehicleTypes(Registry& r);
}  // namespace qv
