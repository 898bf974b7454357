#include "level/hud/stunt_counter.h"

#include <string>

#include "level/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphic.h"

namespace qv {

int StuntCounter::scoreadd = 0;

void StuntCounter::start() {
    scoreadd = 0;
    jahazmode = false;
}

void StuntCounter::update() {
    if (jahazmode && GameManager::stopscore != 1) scoreadd += kPointsPerFrame;
    if (scoretext) scoretext->setText(std::to_string(scoreadd));
}

void StuntCounter::onTriggerStay(Collider& other) {
    if (other.compareTag("road")) log::debug("Score1");  // every physics step on the ground
    jahazmode = false;
}

void StuntCounter::onTriggerExit(Collider& other) {
    if (other.compareTag("road")) log::debug("scoree");
    jahazmode = true;
}

void StuntCounter::describe(ClassInfo<StuntCounter>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"scoretext"});
    c.field("scoretext", &StuntCounter::scoretext);
}

void StuntCounter::registerSlots() {
    StaticSlots::add(scoreadd, 0);
}

}  // namespace qv
