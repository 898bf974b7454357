#include "frontend/register_frontend.h"

#include "frontend/carinfo.h"
#include "frontend/clicksound.h"
#include "frontend/garage.h"
#include "frontend/levelselection.h"
#include "frontend/loading_percentage.h"
#include "frontend/mainmenu.h"
#include "frontend/settingspanel.h"
#include "frontend/splash.h"
#include "frontend/text1.h"
#include "platform/core/reflection.h"
#include "platform/core/statics.h"

namespace qv {

void registerFrontendTypes() {
    StaticSlots::add(mainmenu::instance, Ref<mainmenu>());
    StaticSlots::add(garage::instance, Ref<garage>());
    StaticSlots::add(garage::carcounter, 0);
    StaticSlots::add(levelselection::instance, Ref<levelselection>());
    registerType<splash>("splash");
    registerType<LoadingPercentage>("LoadingPercentage");
    registerType<text1>("text1");
    registerType<mainmenu>("mainmenu");
    registerType<clicksound>("clicksound");
    registerType<garage>("garage");
    registerType<carrorate_garage>("carrorate_garage");
    registerType<levelselection>("levelselection");
    registerType<settingspanel>("settingspanel");
    registerType<carinfo>("carinfo");
}

}  // namespace qv
