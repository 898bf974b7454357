/*
 * Connects level buttons and arrows, found by name, to the code that starts a level or switches
 * the view. A level button reaches chooseLevel() through a template instance that carries its
 * number. chooseLevel() requests the loading scene, puts the number in the static that
 * loadingscript reads when its delay ends, and reports the start. The saved score is read once, in
 * start().
 */
#include "frontend/levelselection.h"

#include <fmt/format.h>

#include <utility>

#include "frontend/ui_helpers.h"
#include "game_data/game_analytics.h"
#include "game_data/loadingscript.h"
#include "game_data/saved_data.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/animator.h"
#include "platform/ui/button.h"

namespace qv {

Ref<levelselection> levelselection::instance;

namespace {
// Expands to one registration per index. Adding one turns I = 6 into the name "level07" and the
// handler level<7>, so name and number come from the same value and cannot drift apart.
template <int... I>
void describeLevels(ClassInfo<levelselection>& c, std::integer_sequence<int, I...>) {
    (c.method(fmt::format("level{:02}", I + 1), &levelselection::level<I + 1>), ...);
}
}  // namespace

void levelselection::describe(ClassInfo<levelselection>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"levelselectionanimotor", "rightarrow", "leftarrow", "totalscore"});
    c.field("levelselectionanimotor", &levelselection::levelselectionanimotor)
        .field("rightarrow", &levelselection::rightarrow)
        .field("leftarrow", &levelselection::leftarrow)
        .field("totalscore", &levelselection::totalscore)
        .method("rightarrowfn", &levelselection::rightarrowfn)
        .method("Leftarrowfn", &levelselection::Leftarrowfn)
        .method("back", &levelselection::back);
    // Generates the indices 0..19, hence level01 to level20. The loader opens nothing for a number
    // outside 1..20, so both ends have to agree.
    describeLevels(c, std::make_integer_sequence<int, 20>{});
}

void levelselection::start() {
    instance = this;
    ui::showNumber(totalscore, engine().store().getInt(keys::kScore));
}

void levelselection::chooseLevel(int level) {
    // The switch happens after this press, so the loader always reads the number set here.
    engine().scenes().load(scenes::kLoading);
    loadingscript::scene = level;
    // Reporting is optional: when live() gives null, the level choice above still stands.
    if (GameAnalytics* a = GameAnalytics::live()) a->LevelStartEvent(level);
}

void levelselection::rightarrowfn() {
    // The flag and both buttons change together, leaving one arrow usable at a time. Leftarrowfn()
    // puts all three back the other way.
    if (Animator* a = levelselectionanimotor.get()) a->setBool("Arrow", true);
    if (Button* b = rightarrow.get()) b->setInteractable(false);
    if (Button* b = leftarrow.get()) b->setInteractable(true);
}

void levelselection::Leftarrowfn() {
    if (Animator* a = levelselectionanimotor.get()) a->setBool("Arrow", false);
    if (Button* b = leftarrow.get()) b->setInteractable(false);
    if (Button* b = rightarrow.get()) b->setInteractable(true);
}

// Leads to the garage, the scene before this one, not straight to the main menu.
void levelselection::back() {
    engine().scenes().load(scenes::kGarage);
}

}  // namespace qv
