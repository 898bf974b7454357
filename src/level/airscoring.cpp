#include "level/airscoring.h"

#include <string>

#include "level/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphic.h"

namespace qv {

int airscoring::scoreadd = 0;

void airscoring::start() {
    scoreadd = 0;
    jahazmode = false;
}

void airscoring::update() {
    if (jahazmode && GameManager::stopscore != 1) scoreadd += kPointsPerFrame;
    if (scoretext) scoretext->setText(std::to_string(scoreadd));
}

void airscoring::onTriggerStay(Collider& other) {
    if (other.compareTag("road")) log::debug("Score1");  // every physics step on the ground
    jahazmode = false;
}

void airscoring::onTriggerExit(Collider& other) {
    if (other.compareTag("road")) log::debug("scoree");
    jahazmode = true;
}

void airscoring::describe(ClassInfo<airscoring>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"scoretext"});
    c.field("scoretext", &airscoring::scoretext);
}

void airscoring::registerSlots() {
    StaticSlots::add(scoreadd, 0);
}

}  // namespace qv
