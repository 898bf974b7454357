/*
 * Registers the steering settings' static slots, then adds the car controller and the AI driver to
 * the given registry by name.
 */
#include "platform/vehicle/register_vehicle.h"

#include "platform/core/reflection.h"
#include "platform/vehicle/ai_driver.h"
#include "platform/vehicle/car_controller.h"
#include "platform/vehicle/vehicle_input.h"

namespace qv {

void registerVehicleTypes(Registry& r) {
    VehicleSettings::registerSlots();
    registerType<CarController>(r, "CarController");
    registerType<AIDriver>(r, "AIDriver");
}

}  // namespace qv
