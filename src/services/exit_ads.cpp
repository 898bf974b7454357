#include "services/exit_ads.h"

#include "frontend/ui_helpers.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

int ExitAds::adCounter = 1;

void ExitAds::describe(ClassInfo<ExitAds>& c) {
    c.field("Ad1", &ExitAds::Ad1).field("Ad2", &ExitAds::Ad2).field("Ad3", &ExitAds::Ad3);
}

void ExitAds::onEnable() {
    adCounter = 1;
    cycle_ = startRoutine(adCounterr());
}

// Deactivating the object ends the routine anyway; disabling only the component must too, or
// the next enabling would run two cycles at once.
void ExitAds::onDisable() {
    if (cycle_) stopRoutine(cycle_);
    cycle_ = 0;
}

Routine ExitAds::adCounterr() {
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
