#include "level/zones/rising_floor.h"

#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

void RisingFloor::start() {
    startRoutine(floorinaction());
}

Routine RisingFloor::floorinaction() {
    if (floor)
        floor->setActive(true);
    else
        log::errorf("floorup on '{}': floor is not set", gameObject().path());
    co_await wait(kSecondStepSeconds);
    if (flooorup)
        flooorup->setActive(true);
    else
        log::errorf("floorup on '{}': flooorup is not set", gameObject().path());
}

void RisingFloor::describe(ClassInfo<RisingFloor>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"floor", "flooorup"});
    c.field("floor", &RisingFloor::floor).field("flooorup", &RisingFloor::flooorup);
}

}  // namespace qv
