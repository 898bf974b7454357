/*
 * Fills three texts with the name, description and rating bars of the car that `vehicle` picks
 * from the catalogue. This happens once, in start(), so a later change of `vehicle` does not show.
 */
#include "frontend/car_info_panel.h"

#include <fmt/format.h>

#include "frontend/tip_typer.h"
#include "game_data/car_catalog.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/ui/ui_helpers.h"

namespace qv {

void CarInfoPanel::describe(ClassInfo<CarInfoPanel>& c) {
    c.field("vehicle", &CarInfoPanel::vehicle)
        .field("title", &CarInfoPanel::title)
        .field("blurb", &CarInfoPanel::blurb)
        .field("stats", &CarInfoPanel::stats);
}

void CarInfoPanel::start() {
    const CarSpec* spec = carSpec(vehicle);
    if (!spec) {
        // The texts are left as they were.
        log::errorf("car information panel: no car {}", vehicle);
        return;
    }
    // Two strokes a point: a rating of 3 gives "||||||". A rating must not be negative, as the
    // cast would make it huge.
    auto bar = [](int n) { return std::string(static_cast<std::size_t>(n) * 2, '|'); };
    ui::setText(title, upperCase(spec->displayName));
    ui::setText(blurb, spec->blurb);
    ui::setText(stats, fmt::format("SPEED  {}\nACCELERATION  {}\nGRIP  {}", bar(speedRating(*spec)),
                                   bar(accelerationRating(*spec)), bar(gripRating(*spec))));
}

}  // namespace qv
