/*
 * Makes the front end known to the engine: it gives the screens' static slots their starting
 * values, connects the ad manager to the menu, and ties each component class to its scene type
 * name.
 */
#include "frontend/register_frontend.h"

#include "frontend/car_info_panel.h"
#include "frontend/car_turntable.h"
#include "frontend/click_sound.h"
#include "frontend/controls_panel.h"
#include "frontend/garage.h"
#include "frontend/level_selection.h"
#include "frontend/level_tile.h"
#include "frontend/loading_percentage.h"
#include "frontend/main_menu.h"
#include "frontend/settings_panel.h"
#include "frontend/splash_screen.h"
#include "frontend/tip_typer.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "services/ads_manager.h"

namespace qv {

void registerFrontendTypes(Registry& r) {
    StaticSlots::add(MainMenu::instance, Ref<MainMenu>());
    // The handler is a static function, so it is tied to no particular menu object.
    AdsManager::onRewardedResult = &MainMenu::rewardedResult;
    StaticSlots::add(Garage::instance, Ref<Garage>());
    StaticSlots::add(Garage::carcounter, 0);
    StaticSlots::add(LevelSelection::instance, Ref<LevelSelection>());
    // The strings are the names scenes use, and some differ from the class: TipTyper is "text1".
    // Changing one cuts off the scenes that use it.
    registerType<SplashScreen>(r, "splash");
    registerType<LevelTile>(r, "leveltile");
    registerType<LoadingPercentage>(r, "LoadingPercentage");
    registerType<TipTyper>(r, "text1");
    registerType<MainMenu>(r, "mainmenu");
    registerType<ClickSound>(r, "clicksound");
    registerType<Garage>(r, "garage");
    registerType<CarTurntable>(r, "carrorate_garage");
    registerType<LevelSelection>(r, "levelselection");
    registerType<SettingsPanel>(r, "settingspanel");
    registerType<ControlsPanel>(r, "controlspanel");
    registerType<CarInfoPanel>(r, "carinfo");
}

}  // namespace qv
