/*
 * Turns its object by a fixed step at each update and has no fields to set.
 */
#include "frontend/car_turntable.h"

#include "platform/core/reflection.h"
#include "platform/core/transform.h"

namespace qv {

void CarTurntable::describe(ClassInfo<CarTurntable>&) {}

void CarTurntable::update() {
    transform().rotate({0.0f, 0.1f, 0.0f});
}

}  // namespace qv
