/*
 * Ties scene type names to the classes behind them and adds two static members to StaticSlots.
 * Some names differ from the class, as "CustomAds" does for HousePromotions, so renaming a class
 * must leave its string alone.
 */
#include "services/register_services.h"

#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "services/ads_manager.h"
#include "services/exit_carousel.h"
#include "services/house_promotions.h"
#include "services/notice_banner.h"
#include "services/share.h"
#include "services/take_screenshot.h"

namespace qv {

void registerServiceTypes(Registry& r) {
    StaticSlots::add(AdsManager::Instance, Ref<AdsManager>());
    StaticSlots::add(ExitCarousel::adCounter, 1);
    registerType<AdsManager>(r, "Ads_Manager");
    registerType<ExitCarousel>(r, "ExitAds");
    registerType<HousePromotions>(r, "CustomAds");
    registerType<Share>(r, "Share");
    registerType<NoticeBanner>(r, "NoticeBanner");
    registerType<TakeScreenshot>(r, "TakeScreenshot");
}

}  // namespace qv
