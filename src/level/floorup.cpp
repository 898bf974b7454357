#include "level/floorup.h"

#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

void floorup::start() {
    startRoutine(floorinaction());
}

Routine floorup::floorinaction() {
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

void floorup::describe(ClassInfo<floorup>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"floor", "flooorup"});
    c.field("floor", &floorup::floor).field("flooorup", &floorup::flooorup);
}

}  // namespace qv
