/*
 * Runs the splash scene: start() begins loading the main menu in the background, and two
 * independent timers do the rest. splashwait() switches the environment on after 1 s, and
 * loadScene() lets the loaded menu activate after 4 s.
 */
#include "frontend/splash.h"

#include "game_data/saved_data.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/services/app_services.h"

namespace qv {

void splash::describe(ClassInfo<splash>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"environment"});
    c.field("environment", &splash::environment)
        .field("versiontxt", &splash::versiontxt)
        .method("loadScene", &splash::loadScene);
}

void splash::start() {
    engine().setTimeScale(1);
    sync = engine().scenes().loadInBackground(scenes::kMainMenu);
    startRoutine(splashwait());
    if (Text* t = versiontxt.get()) t->setText(appServices(engine()).version());
    // Goes by the method name registered in describe(), so a rename must change both.
    invoke("loadScene", 4.0);
}

Routine splash::splashwait() {
    co_await wait(1.0);
    if (GameObject* env = environment.get()) {
        env->setActive(true);
        engine().keepAcrossLoads(env);
    }
}

void splash::loadScene() {
    if (sync) sync->allowActivation();
}

}  // namespace qv
