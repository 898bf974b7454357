#include "services/register_services.h"

#include "platform/core/reflection.h"
#include "platform/core/statics.h"
#include "services/ads_manager.h"
#include "services/custom_ads.h"
#include "services/exit_ads.h"
#include "services/share.h"
#include "services/take_screenshot.h"

namespace qv {

void registerServiceTypes() {
    StaticSlots::add(Ads_Manager::Instance, Ref<Ads_Manager>());
    StaticSlots::add(ExitAds::adCounter, 1);
    registerType<Ads_Manager>("Ads_Manager");
    registerType<ExitAds>("ExitAds");
    registerType<CustomAds>("CustomAds");
    registerType<Share>("Share");
    registerType<TakeScreenshot>("TakeScreenshot");
}

}  // namespace qv
