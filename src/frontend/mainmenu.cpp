/*
 * Drives the main menu screen and routes its buttons to panels, scenes, web addresses, audio and
 * ads. start() hides what must not show yet, prints the saved score and schedules Mainmenu(),
 * which replaces the loading panel with the menu 3.5 seconds later. From then on each button
 * handler stands alone; the state they share is soundtoggle, the panels and the stored score.
 * update() keeps the listener volume at full throughout.
 */
#include "frontend/mainmenu.h"

#include "frontend/ui_helpers.h"
#include "game_data/game_analytics.h"
#include "game_data/saved_data.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/app_services.h"
#include "platform/services/build_settings.h"
#include "services/ads_manager.h"
#include "services/open_address.h"

namespace qv {

Ref<mainmenu> mainmenu::instance;

void mainmenu::describe(ClassInfo<mainmenu>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"mainmenupanel", "loadingpanel0", "settingPanel", "quitpanel", "totalscore",
               "soundof", "soundon", "noRewardPanel"});
    // Buttons find their handlers through these strings, so the spelling, odd capitals included,
    // is part of the contract with the scene data.
    c.field("soundtoggle", &mainmenu::soundtoggle)
        .field("mainmenupanel", &mainmenu::mainmenupanel)
        .field("loadingpanel0", &mainmenu::loadingpanel0)
        .field("settingPanel", &mainmenu::settingPanel)
        .field("quitpanel", &mainmenu::quitpanel)
        .field("Particles", &mainmenu::Particles)
        .field("totalscore", &mainmenu::totalscore)
        .field("soundof", &mainmenu::soundof)
        .field("soundon", &mainmenu::soundon)
        .field("noRewardPanel", &mainmenu::noRewardPanel)
        .method("play", &mainmenu::play)
        .method("exit", &mainmenu::exit)
        .method("sound", &mainmenu::sound)
        .method("RateUs", &mainmenu::RateUs)
        .method("MoreGames", &mainmenu::MoreGames)
        .method("PrivacyPolicy", &mainmenu::PrivacyPolicy)
        .method("Cross", &mainmenu::Cross)
        .method("no", &mainmenu::no)
        .method("setting", &mainmenu::setting)
        .method("CrossSetting", &mainmenu::CrossSetting)
        .method("WatchReWardedvideo", &mainmenu::WatchReWardedvideo)
        .method("OffNoRewardPanel", &mainmenu::OffNoRewardPanel)
        .method("addRewardCoin", &mainmenu::addRewardCoin)
        .method("Mainmenu", &mainmenu::Mainmenu);
}

void mainmenu::start() {
    instance = this;
    // With both marks hidden here, the sound state has no mark until the first press of sound().
    ui::show(soundof, false);
    ui::show(soundon, false);
    ui::show(quitpanel, false);
    ui::showNumber(totalscore, engine().store().getInt(keys::kScore));
    engine().setTimeScale(1);  // a paused level may have left it at 0
    // Refers to the method by its registered name, so a rename has to be made in describe() and
    // here together.
    invoke("Mainmenu", 3.5);
}

void mainmenu::Mainmenu() {
    ui::show(loadingpanel0, false);
    ui::show(mainmenupanel, true);
    ui::show(Particles, false);
}

// Undoes a level's muting through the volume; the sound toggle's pause is left alone.
void mainmenu::update() {
    // Repeated each frame instead of once in start(), so a volume lowered while the menu is up is
    // raised again.
    engine().audio().setListenerVolume(1.0f);
}

void mainmenu::play() {
    engine().scenes().load(scenes::kGarage);
    ui::show(Particles, false);
    // Analytics may be absent; the garage has already been requested by then, so play works
    // without it.
    if (GameAnalytics* a = GameAnalytics::live()) a->PlayGameEvent();
}

void mainmenu::exit() {
    appServices(engine()).quit();
    ui::show(Particles, false);
}

// All three effects follow the new flag value. From true, a press gives false: setPaused(true),
// soundof off, soundon on. The next press gives true and undoes each of them. Pausing is separate
// from the listener volume, which is why update() does not cancel it.
void mainmenu::sound() {
    soundtoggle = !soundtoggle;
    engine().audio().setPaused(!soundtoggle);
    ui::show(soundof, soundtoggle);
    ui::show(soundon, !soundtoggle);
}

void mainmenu::RateUs() {
    openAddress(engine(), build_settings::kStoreUrl);
    ui::show(Particles, false);
}

void mainmenu::MoreGames() {
    openAddress(engine(), build_settings::kMakerStoreUrl);
    ui::show(Particles, false);
}

void mainmenu::PrivacyPolicy() {
    openAddress(engine(), build_settings::kPrivacyUrl);
}

// Shows the quit panel. It is the counterpart of no(), which hides it, while exit() ends the
// application.
void mainmenu::Cross() {
    ui::show(quitpanel, true);
    ui::show(Particles, false);
}

void mainmenu::no() {
    ui::show(quitpanel, false);
}

void mainmenu::setting() {
    ui::show(settingPanel, true);
    ui::show(Particles, false);
}

// Closes the settings panel that setting() opened.
void mainmenu::CrossSetting() {
    ui::show(settingPanel, false);
    ui::show(Particles, false);
}

// Checks the connection before turning to the ad manager. When reachable, the early return keeps
// the no-reward panel from opening over the video; when not, that panel is the whole answer.
void mainmenu::WatchReWardedvideo() {
    if (reachable(appServices(engine()).reachability())) {
        if (Ads_Manager* ads = Ads_Manager::Instance.get()) ads->ShowRewardedVideoAd();
        return;
    }
    ui::show(noRewardPanel, true);
}

void mainmenu::OffNoRewardPanel() {
    ui::show(noRewardPanel, false);
}

// Pays a fixed 1000 points into the store, so 400 becomes 1400. The label is drawn from the
// returned total, which keeps it in step with a sum that was cut off at the limit.
void mainmenu::addRewardCoin() {
    // Read just before writing; the sum stops at the largest total instead of wrapping.
    scorenew = addToScore(engine().store(), 1000);
    ui::showNumber(totalscore, scorenew);
}

}  // namespace qv
