/*
 * Keeps one of two buttons visible at a time and builds store addresses for promoted titles.
 * start() enters a loop in which first() and secnd() each schedule the other by name after 2 s, so
 * the strings given to invoke() and describe() have to agree. The title handlers all meet in
 * openTitle(), which gives up silently when the network check fails.
 */
#include "services/house_promotions.h"

#include "game_data/build_settings.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/services/app_services.h"
#include "platform/ui/ui_helpers.h"
#include "services/open_address.h"

namespace qv {

void HousePromotions::describe(ClassInfo<HousePromotions>& c) {
    c.field("btn1", &HousePromotions::btn1)
        .field("btn2", &HousePromotions::btn2)
        .method("first", &HousePromotions::first)
        .method("secnd", &HousePromotions::secnd)
        .method("OpenPromoTitle1", &HousePromotions::OpenPromoTitle1)
        .method("OpenPromoTitle2", &HousePromotions::OpenPromoTitle2)
        .method("OpenPromoTitle3", &HousePromotions::OpenPromoTitle3)
        .method("OpenPromoTitle4", &HousePromotions::OpenPromoTitle4);
}

void HousePromotions::start() {
    first();
}

void HousePromotions::first() {
    ui::show(btn1, true);
    ui::show(btn2, false);
    invoke("secnd", 2.0);
}

void HousePromotions::secnd() {
    ui::show(btn1, false);
    ui::show(btn2, true);
    invoke("first", 2.0);
}

// The result starts its own part with "&", so each entry in kPromotedTitles must already carry a
// "?" query.
std::string HousePromotions::titleAddress(int index) {
    // "utm_source=<label>" is the referrer's value, so its "=" is escaped inside the query.
    return std::string(build_settings::kPromotedTitles.at(index)) + "&referrer=utm_source%3D" +
           std::string(build_settings::kPromoSourceLabel);
}

void HousePromotions::openTitle(int index) {
    if (!reachable(appServices(engine()).reachability())) return;
    openAddress(engine(), titleAddress(index));
}

}  // namespace qv
