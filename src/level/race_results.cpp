/*
 * Turns the figures of a finished or lost run into the upper-case lines of the result panels.
 * showComplete() spreads one RaceSummary over the texts of the complete panel, and showFail() puts
 * up a ready-made line such as failReasonText() composes. The widgets are references exposed by
 * name in describe(), and no result is kept between calls.
 */
#include "level/race_results.h"

#include <fmt/format.h>

#include <cmath>

#include "game_data/level_records.h"
#include "platform/core/reflection.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_helpers.h"

namespace qv {

void RaceResults::describe(ClassInfo<RaceResults>& c) {
    c.field("timeText", &RaceResults::timeText)
        .field("stuntText", &RaceResults::stuntText)
        .field("placeText", &RaceResults::placeText)
        .field("medalText", &RaceResults::medalText)
        .field("bestText", &RaceResults::bestText)
        .field("newRecord", &RaceResults::newRecord)
        .field("failReason", &RaceResults::failReason);
}

std::string failReasonText(int opponent, bool playerFinished, float metresToGo,
                           std::int32_t msAfterPlayer) {
    // The divisor is a double so the fraction survives: 1240 ms prints as 1.24 S.
    if (playerFinished)
        return fmt::format("OPPONENT {} FINISHED {:.2f} S AFTER YOU, BEFORE YOUR RESULT WAS IN",
                           opponent, msAfterPlayer / 1000.0);
    // Rounded to whole metres and held at zero: a car at -0.7 m would round to -1 but reads 0 M.
    return fmt::format("OPPONENT {} FINISHED FIRST: YOU WERE {} M FROM THE LINE", opponent,
                       std::max(0L, std::lround(metresToGo)));
}

void RaceResults::showComplete(const RaceSummary& s) {
    ui::setText(timeText, "TIME " + formatRaceTime(s.timeMs));
    ui::setText(stuntText, fmt::format("STUNT POINTS {}", s.stunt));
    ui::setText(placeText, fmt::format("PLACE {}/{}", s.place, s.cars));
    ui::setText(medalText, s.medal == Medal::None ? std::string("NO MEDAL")
                                                  : fmt::format("{} MEDAL", medalName(s.medal)));
    if (Text* t = medalText.get()) t->color = medalColour(s.medal);
    ui::setText(bestText, "BEST " + formatRaceTime(s.bestMs));
    ui::show(newRecord, s.newRecord);
}

void RaceResults::showFail(const std::string& reason) {
    ui::setText(failReason, reason);
}

}  // namespace qv
