/*
 * Binds twenty level buttons and two arrows to handlers, and carries the chosen number over to the
 * loading scene. Each button name leads to its own instance of the level template, which passes
 * its number to chooseLevel(). That asks for the scene change, leaves the number in a static of
 * the loader and reports the start. The arrows drive one animator flag and keep each other's
 * enabled state opposite.
 */
#include "frontend/level_selection.h"

#include <fmt/format.h>

#include <utility>

#include "game_data/game_analytics.h"
#include "game_data/level_loader.h"
#include "game_data/saved_data.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/animator.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_helpers.h"

namespace qv {

Ref<LevelSelection> LevelSelection::instance;

namespace {
// The fold registers one method per index, shifted by one: I = 0 gives "level01" bound to
// level<1>, and I = 19 gives "level20" bound to level<20>. The two digits are part of the name a
// button has to use.
template <int... I>
void describeLevels(ClassInfo<LevelSelection>& c, std::integer_sequence<int, I...>) {
    (c.method(fmt::format("level{:02}", I + 1), &LevelSelection::level<I + 1>), ...);
}
}  // namespace

void LevelSelection::describe(ClassInfo<LevelSelection>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"levelselectionanimotor", "rightarrow", "leftarrow", "totalscore"});
    c.field("levelselectionanimotor", &LevelSelection::levelselectionanimotor)
        .field("rightarrow", &LevelSelection::rightarrow)
        .field("leftarrow", &LevelSelection::leftarrow)
        .field("totalscore", &LevelSelection::totalscore)
        .method("rightarrowfn", &LevelSelection::rightarrowfn)
        .method("Leftarrowfn", &LevelSelection::Leftarrowfn)
        .method("back", &LevelSelection::back);
    // The sequence runs 0..19, so this count must grow along with the number of levels.
    describeLevels(c, std::make_integer_sequence<int, 20>{});
}

void LevelSelection::start() {
    instance = this;
    ui::showNumber(totalscore, engine().store().getInt(keys::kScore));
}

void LevelSelection::chooseLevel(int level) {
    // The switch happens after this press, so the loader always reads the number set here.
    engine().scenes().load(scenes::kLoading);
    LevelLoader::scene = level;
    // Without a live analytics object the event is skipped and the level still loads.
    if (GameAnalytics* a = GameAnalytics::live()) a->LevelStartEvent(level);
}

void LevelSelection::rightarrowfn() {
    // After this press only the left arrow accepts input, so the flag has to be cleared before it
    // can be set again.
    if (Animator* a = levelselectionanimotor.get()) a->setBool("Arrow", true);
    if (Button* b = rightarrow.get()) b->setInteractable(false);
    if (Button* b = leftarrow.get()) b->setInteractable(true);
}

void LevelSelection::Leftarrowfn() {
    if (Animator* a = levelselectionanimotor.get()) a->setBool("Arrow", false);
    if (Button* b = leftarrow.get()) b->setInteractable(false);
    if (Button* b = rightarrow.get()) b->setInteractable(true);
}

void LevelSelection::back() {
    engine().scenes().load(scenes::kGarage);
}

}  // namespace qv
