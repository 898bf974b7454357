/*
 * Steps a process-wide position through six cars and turns it into what is shown and what is
 * saved. The two switch handlers only move carcounter; update() reads it each frame, shows the
 * matching model and panel, hides the others and stores the car number. start() publishes instance
 * and fills in the score before that loop takes over.
 */
#include "frontend/garage.h"

#include <string>

#include "game_data/saved_data.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_helpers.h"

namespace qv {

Ref<Garage> Garage::instance;
int Garage::carcounter = 0;

void Garage::describe(ClassInfo<Garage>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"car1", "car2", "car3", "car4", "car5", "car6", "totalscore"});
    c.field("car1", &Garage::car1)
        .field("car2", &Garage::car2)
        .field("car3", &Garage::car3)
        .field("car4", &Garage::car4)
        .field("car5", &Garage::car5)
        .field("car6", &Garage::car6)
        .field("totalscore", &Garage::totalscore)
        .field("next1", &Garage::next1)
        .field("carsinfo", &Garage::carsinfo)
        .method("onswitchcarnextfunction", &Garage::onswitchcarnextfunction)
        .method("onswitchcarbackfunction", &Garage::onswitchcarbackfunction)
        .method("next", &Garage::next)
        .method("back", &Garage::back);
}

// Maps 0..5 to the address of a car reference and gives null outside that range. Both callers
// dereference the result unchecked, so their loops must stay within 0..5.
Ref<GameObject>* Garage::model(int position) {
    Ref<GameObject>* cars[] = {&car1, &car2, &car3, &car4, &car5, &car6};
    return position >= 0 && position < 6 ? cars[position] : nullptr;
}

void Garage::start() {
    instance = this;
    // Holds only until update() runs: with carcounter at 3, the stored number becomes 4.
    engine().store().setInt(keys::kCar, kFirstCar);
    for (const auto& info : carsinfo) ui::show(info, false);
    for (int k = 1; k < 6; ++k) ui::show(*model(k), false);
    ui::showNumber(totalscore, engine().store().getInt(keys::kScore));
}

void Garage::update() {
    const int k = carcounter;
    for (int i = 0; i < 6; ++i) ui::show(*model(i), i == k);
    engine().store().setInt(keys::kCar, k + 1);
    // The list need not have six entries: a car beyond its end has no panel, and panels from index
    // 6 on stay hidden.
    for (int i = 0; i < static_cast<int>(carsinfo.size()); ++i) ui::show(carsinfo[i], i == k);
    if (Button* b = next1.get()) b->setInteractable(true);
}

void Garage::onswitchcarnextfunction() {
    // Moves on from 0..4 only, so 5 is the highest result and a press on the last car does
    // nothing.
    if (carcounter < 0 || carcounter > 4) return;
    ++carcounter;
    log::info("Next Car" + std::to_string(carcounter));
}

void Garage::onswitchcarbackfunction() {
    // The mirror of the next step: only 1..5 may go down, so 0 is the lowest result.
    if (carcounter < 1 || carcounter > 5) return;
    --carcounter;
    log::info("Back Car" + std::to_string(carcounter));
}

void Garage::next() {
    engine().scenes().load(scenes::kLevelSelection);
}
void Garage::back() {
    engine().scenes().load(scenes::kMainMenu);
}

}  // namespace qv
