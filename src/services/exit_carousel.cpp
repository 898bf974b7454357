#include "services/exit_carousel.h"

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/ui/ui_helpers.h"

namespace qv {

int ExitCarousel::adCounter = 1;

void ExitCarousel::describe(ClassInfo<ExitCarousel>& c) {
    c.field("Ad1", &ExitCarousel::Ad1).field("Ad2", &ExitCarousel::Ad2).field("Ad3", &ExitCarousel::Ad3);
}

void ExitCarousel::onEnable() {
    adCounter = 1;
    cycle_ = startRoutine(adCounterr());
}

// Deactivating the object ends the routine anyway; disabling only the component must too, or
// the next enabling would run two cycles at once.
void ExitCarousel::onDisable() {
    if (cycle_) stopRoutine(cycle_);
    cycle_ = 0;
}

Routine ExitCarousel::adCounterr() {
    for (;;) {
        log::info("Ad1");
        ui::show(Ad2, false);
        ui::show(Ad3, false);
        ui::show(Ad1, true);
        adCounter = 2;
        co_await wait(3.0);
        ui::show(Ad1, false);
        ui::show(Ad2, true);
        adCounter = 3;
        co_await wait(3.0);
        ui::show(Ad1, false);
        ui::show(Ad2, false);
        ui::show(Ad3, true);
        co_await wait(3.0);
        adCounter = 1;
    }
}

}  // namespace qv
