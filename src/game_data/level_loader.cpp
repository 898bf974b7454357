#include "game_data/level_loader.h"

#include <fmt/format.h>

#include <cmath>

#include "game_data/level_catalogue.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphic.h"

namespace qv {

int LevelLoader::scene = 0;

void LevelLoader::describe(ClassInfo<LevelLoader>& c) {
    c.field("title", &LevelLoader::title)
        .field("counter", &LevelLoader::counter)
        .field("message", &LevelLoader::message)
        .method("sceneload", &LevelLoader::sceneload);
}

void LevelLoader::start() {
    invoke("sceneload", 1.0);
}

void LevelLoader::sceneload() {
    // A number outside 1..20 names no level: the loading screen stays.
    const LevelEntry* e = levelEntry(scene);
    if (!e) return;
    asked_ = std::string(e->scene);
    failuresBefore_ = engine().scenes().failedLoadCount();
    if (!engine().scenes().load(asked_)) failuresBefore_ = -1;  // not in the build list
}

namespace {
bool anyPress(const Input& in) {
    if (in.pointerPressed()) return true;
    for (const Touch& t : in.touches())
        if (t.phase == Touch::Phase::Began) return true;
    return in.anyKeyDown();
}
}  // namespace

void LevelLoader::update() {
    if (backToMenu_ || asked_.empty()) return;
    const double now = engine().realtimeSinceStartup();
    if (!failed()) {
        // A load that works replaces this scene before the next update; one that fails counts.
        if (failuresBefore_ >= 0 && engine().scenes().failedLoadCount() <= failuresBefore_) return;
        failedAt_ = now;
        log::errorf("level {} cannot be opened ('{}'): back to the main menu", scene, asked_);
        showFailure();
        return;
    }
    // Real time: the way back works whatever the time scale was left at.
    const double left = kBackToMenuAfter - (now - failedAt_);
    if (left <= 0 || (now > failedAt_ && anyPress(engine().input()))) {
        backToMenu_ = true;
        engine().scenes().load("mainmenu");
        return;
    }
    if (Text* m = message.get())
        m->setText(fmt::format(
            "The level's file is damaged. Back to the menu in {} s, or tap or press any key.",
            static_cast<int>(std::ceil(left))));
}

void LevelLoader::showFailure() {
    if (Text* t = title.get()) t->setText(fmt::format("CANNOT LOAD LEVEL {}", scene));
    if (GameObject* c = counter.get()) c->setActive(false);
    if (Text* m = message.get()) m->gameObject().setActive(true);
}

}  // namespace qv
