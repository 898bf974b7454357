/*
 * Writes a car's name, description and rating bars into three texts when the component starts.
 * `vehicle` chooses the car; the texts are not refreshed if it changes afterwards.
 */
#include "frontend/carinfo.h"

#include <fmt/format.h>

#include "frontend/text1.h"
#include "frontend/ui_helpers.h"
#include "level/course/car_catalog.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace qv {

void carinfo::describe(ClassInfo<carinfo>& c) {
    c.field("vehicle", &carinfo::vehicle)
        .field("title", &carinfo::title)
        .field("blurb", &carinfo::blurb)
        .field("stats", &carinfo::stats);
}

void carinfo::start() {
    const CarSpec* spec = carSpec(vehicle);
    // For a number without a car the error is logged and the texts stay untouched.
    if (!spec) {
        log::errorf("car information panel: no car {}", vehicle);
        return;
    }
    // Each point is two strokes, so 4 gives "||||||||". The cast to an unsigned size relies on
    // ratings of 0 or more.
    auto bar = [](int n) { return std::string(static_cast<std::size_t>(n) * 2, '|'); };
    ui::setText(title, upperCase(spec->displayName));
    ui::setText(blurb, spec->blurb);
    ui::setText(stats, fmt::format("SPEED  {}\nACCELERATION  {}\nGRIP  {}", bar(speedRating(*spec)),
                                   bar(accelerationRating(*spec)), bar(gripRating(*spec))));
}

}  // namespace qv
