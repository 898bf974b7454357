/*
 * Holds the loaded main menu back behind a minimum splash time. start() stores the pending load in
 * sync before it sets the timer for loadScene(), which releases that load.
 */
#include "frontend/splash_screen.h"

#include "game_data/saved_data.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/services/app_services.h"

namespace qv {

void SplashScreen::describe(ClassInfo<SplashScreen>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"environment"});
    c.field("environment", &SplashScreen::environment)
        .field("versiontxt", &SplashScreen::versiontxt)
        .method("loadScene", &SplashScreen::loadScene);
}

void SplashScreen::start() {
    // Resets a time scale left over from earlier play before the waits below begin.
    engine().setTimeScale(1);
    sync = engine().scenes().loadInBackground(scenes::kMainMenu);
    startRoutine(splashwait());
    if (Text* t = versiontxt.get()) t->setText(appServices(engine()).version());
    invoke("loadScene", 4.0);
}

Routine SplashScreen::splashwait() {
    co_await wait(1.0);
    if (GameObject* env = environment.get()) {
        env->setActive(true);
        // Without this the environment would go away with the splash scene when the menu replaces
        // it.
        engine().keepAcrossLoads(env);
    }
}

void SplashScreen::loadScene() {
    if (sync) sync->allowActivation();
}

}  // namespace qv
