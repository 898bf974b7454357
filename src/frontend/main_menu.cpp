/*
 * Runs the main menu, from its timed loading panel to the buttons that open panels, leave the
 * scene or earn points. start() sets the first view and schedules Mainmenu(), which swaps the
 * loading panel for the menu. The buttons act through the engine's services, and most of them also
 * hide Particles. A rewarded video leaves through the ad manager and returns through the static
 * rewardedResult(), which finds the menu by instance and pays into the saved score.
 */
#include "frontend/main_menu.h"

#include "game_data/build_settings.h"
#include "game_data/game_analytics.h"
#include "game_data/saved_data.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/kv_store.h"
#include "platform/core/reflection.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/app_services.h"
#include "platform/ui/ui_helpers.h"
#include "services/ads_manager.h"
#include "services/open_address.h"

namespace qv {

Ref<MainMenu> MainMenu::instance;

void MainMenu::describe(ClassInfo<MainMenu>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"mainmenupanel", "loadingpanel0", "settingPanel", "quitpanel", "totalscore",
               "soundof", "soundon", "noRewardPanel"});
    // These strings are the names by which scene data and buttons reach the members, so renaming a
    // C++ member must not change its string. Mainmenu is listed too, because start() schedules it
    // by that name.
    c.field("soundtoggle", &MainMenu::soundtoggle)
        .field("mainmenupanel", &MainMenu::mainmenupanel)
        .field("loadingpanel0", &MainMenu::loadingpanel0)
        .field("settingPanel", &MainMenu::settingPanel)
        .field("quitpanel", &MainMenu::quitpanel)
        .field("Particles", &MainMenu::Particles)
        .field("totalscore", &MainMenu::totalscore)
        .field("scoreCaption", &MainMenu::scoreCaption)
        .field("soundof", &MainMenu::soundof)
        .field("soundon", &MainMenu::soundon)
        .field("noRewardPanel", &MainMenu::noRewardPanel)
        .method("play", &MainMenu::play)
        .method("exit", &MainMenu::exit)
        .method("sound", &MainMenu::sound)
        .method("RateUs", &MainMenu::RateUs)
        .method("MoreGames", &MainMenu::MoreGames)
        .method("PrivacyPolicy", &MainMenu::PrivacyPolicy)
        .method("Cross", &MainMenu::Cross)
        .method("no", &MainMenu::no)
        .method("setting", &MainMenu::setting)
        .method("CrossSetting", &MainMenu::CrossSetting)
        .method("WatchReWardedvideo", &MainMenu::WatchReWardedvideo)
        .method("OffNoRewardPanel", &MainMenu::OffNoRewardPanel)
        .method("addRewardCoin", &MainMenu::addRewardCoin)
        .method("Mainmenu", &MainMenu::Mainmenu);
}

void MainMenu::start() {
    // Set here so that rewardedResult(), which has no object of its own, can find the current
    // menu.
    instance = this;
    // Both sound marks start hidden, and neither appears until sound() is first pressed.
    ui::show(soundof, false);
    ui::show(soundon, false);
    ui::show(quitpanel, false);
    ui::showNumber(totalscore, engine().store().getInt(keys::kScore));
    // The log says why; the player only needs to know their points will not be kept.
    if (Text* caption = scoreCaption.get(); caption && !engine().store().saving())
        caption->setText("TOTAL SCORE (NOT SAVED)");
    engine().setTimeScale(1);  // a paused level may have left it at 0
    // The text must match the name registered in describe(); the compiler does not check it.
    invoke("Mainmenu", 3.5);
}

void MainMenu::Mainmenu() {
    ui::show(loadingpanel0, false);
    ui::show(mainmenupanel, true);
    ui::show(Particles, false);
}

// Undoes a level's muting through the volume; the sound toggle's pause is left alone.
void MainMenu::update() {
    // Written every frame, so a lower volume set elsewhere does not outlast the next update while
    // the menu is running.
    engine().audio().setListenerVolume(1.0f);
}

void MainMenu::play() {
    engine().scenes().load(scenes::kGarage);
    ui::show(Particles, false);
    if (GameAnalytics* a = GameAnalytics::live()) a->PlayGameEvent();
}

void MainMenu::exit() {
    appServices(engine()).quit();
    ui::show(Particles, false);
}

// Flips the flag, then derives the pause and both marks from it. The first press takes soundtoggle
// from true to false: audio pauses, soundof is hidden and soundon is shown. The second press
// reverses all three.
void MainMenu::sound() {
    soundtoggle = !soundtoggle;
    engine().audio().setPaused(!soundtoggle);
    ui::show(soundof, soundtoggle);
    ui::show(soundon, !soundtoggle);
}

void MainMenu::RateUs() {
    openAddress(engine(), build_settings::kStoreUrl);
    ui::show(Particles, false);
}

void MainMenu::MoreGames() {
    openAddress(engine(), build_settings::kMakerStoreUrl);
    ui::show(Particles, false);
}

void MainMenu::PrivacyPolicy() {
    openAddress(engine(), build_settings::kPrivacyUrl);
}

// Opens the quit question rather than closing anything; no() closes it and exit() really quits.
void MainMenu::Cross() {
    ui::show(quitpanel, true);
    ui::show(Particles, false);
}

void MainMenu::no() {
    ui::show(quitpanel, false);
}

void MainMenu::setting() {
    ui::show(settingPanel, true);
    ui::show(Particles, false);
}

// Unlike Cross(), this one closes its panel.
void MainMenu::CrossSetting() {
    ui::show(settingPanel, false);
    ui::show(Particles, false);
}

// Only asks for a video; no points are added here. With a connection the method returns at once
// and the outcome arrives later in rewardedResult(). Without one the no-reward panel appears
// immediately.
void MainMenu::WatchReWardedvideo() {
    if (reachable(appServices(engine()).reachability())) {
        if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowRewardedVideoAd();
        return;
    }
    ui::show(noRewardPanel, true);
}

void MainMenu::OffNoRewardPanel() {
    ui::show(noRewardPanel, false);
}

void MainMenu::rewardedResult(VideoAdResult result) {
    MainMenu* menu = instance.get();
    if (!menu) return;
    // Failed and Finished exclude each other, so at most one branch acts; another outcome changes
    // nothing on the menu.
    if (result == VideoAdResult::Failed) ui::show(menu->noRewardPanel, true);
    if (result == VideoAdResult::Finished) menu->addRewardCoin();
}

// Adds 1000 points to the saved total and shows the result, for example 2500 becomes 3500. The new
// total also stays in scorenew, where rewardedTotal() reads it.
void MainMenu::addRewardCoin() {
    // Read just before writing; the sum stops at the largest total instead of wrapping.
    scorenew = addToScore(engine().store(), 1000);
    ui::showNumber(totalscore, scorenew);
}

}  // namespace qv
