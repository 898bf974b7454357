#include "frontend/garage.h"

#include <string>

#include "frontend/ui_helpers.h"
#include "game_data/saved_data.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"

namespace qv {

Ref<garage> garage::instance;
int garage::carcounter = 0;

void garage::describe(ClassInfo<garage>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"car1", "car2", "car3", "car4", "car5", "car6", "totalscore"});
    c.field("car1", &garage::car1)
        .field("car2", &garage::car2)
        .field("car3", &garage::car3)
        .field("car4", &garage::car4)
        .field("car5", &garage::car5)
        .field("car6", &garage::car6)
        .field("totalscore", &garage::totalscore)
        .field("next1", &garage::next1)
        .field("carsinfo", &garage::carsinfo)
        .method("onswitchcarnextfunction", &garage::onswitchcarnextfunction)
        .method("onswitchcarbackfunction", &garage::onswitchcarbackfunction)
        .method("next", &garage::next)
        .method("back", &garage::back);
}

Ref<GameObject>* garage::model(int position) {
    Ref<GameObject>* cars[] = {&car1, &car2, &car3, &car4, &car5, &car6};
    return position >= 0 && position < 6 ? cars[position] : nullptr;
}

void garage::start() {
    instance = this;
    engine().store().setInt(keys::kCar, kFirstCar);
    for (const auto& info : carsinfo) ui::show(info, false);
    for (int k = 1; k < 6; ++k) ui::show(*model(k), false);
    ui::showNumber(totalscore, engine().store().getInt(keys::kScore));
}

void garage::update() {
    const int k = carcounter;
    for (int i = 0; i < 6; ++i) ui::show(*model(i), i == k);
    engine().store().setInt(keys::kCar, k + 1);
    for (int i = 0; i < static_cast<int>(carsinfo.size()); ++i) ui::show(carsinfo[i], i == k);
    if (Button* b = next1.get()) b->setInteractable(true);
}

void garage::onswitchcarnextfunction() {
    if (carcounter < 0 || carcounter > 4) return;
    ++carcounter;
    log::info("Next Car" + std::to_string(carcounter));
}

void garage::onswitchcarbackfunction() {
    if (carcounter < 1 || carcounter > 5) return;
    --carcounter;
    log::info("Back Car" + std::to_string(carcounter));
}

void garage::next() {
    engine().scenes().load(scenes::kLevelSelection);
}
void garage::back() {
    engine().scenes().load(scenes::kMainMenu);
}

void carrorate_garage::describe(ClassInfo<carrorate_garage>&) {}

void carrorate_garage::update() {
    transform().rotate({0.0f, 0.1f, 0.0f});
}

}  // namespace qv
