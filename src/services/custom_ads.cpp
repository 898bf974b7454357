/*
 * Alternates two promotion buttons for as long as the component's timed calls run, and opens a
 * promoted title's address on request. start shows the first button, then first and secnd keep
 * scheduling each other.
 */
#include "services/custom_ads.h"

#include "frontend/ui_helpers.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/services/app_services.h"
#include "platform/services/build_settings.h"
#include "services/open_address.h"

namespace qv {

void CustomAds::describe(ClassInfo<CustomAds>& c) {
    c.field("btn1", &CustomAds::btn1)
        .field("btn2", &CustomAds::btn2)
        .method("first", &CustomAds::first)
        .method("secnd", &CustomAds::secnd)
        .method("OpenPromoTitle1", &CustomAds::OpenPromoTitle1)
        .method("OpenPromoTitle2", &CustomAds::OpenPromoTitle2)
        .method("OpenPromoTitle3", &CustomAds::OpenPromoTitle3)
        .method("OpenPromoTitle4", &CustomAds::OpenPromoTitle4);
}

void CustomAds::start() {
    first();
}

void CustomAds::first() {
    ui::show(btn1, true);
    ui::show(btn2, false);
    // The string matches the name registered in describe, so a rename has to change both.
    invoke("secnd", 2.0);
}

void CustomAds::secnd() {
    ui::show(btn1, false);
    ui::show(btn2, true);
    invoke("first", 2.0);
}

// The parameter is joined with "&", so each entry in kPromotedTitles must already contain a query.
std::string CustomAds::titleAddress(int index) {
    // "utm_source=<label>" is the referrer's value, so its "=" is escaped inside the query.
    return std::string(build_settings::kPromotedTitles.at(index)) + "&referrer=utm_source%3D" +
           std::string(build_settings::kPromoSourceLabel);
}

void CustomAds::openTitle(int index) {
    // Without a network the request is dropped silently.
    if (!reachable(appServices(engine()).reachability())) return;
    openAddress(engine(), titleAddress(index));
}

}  // namespace qv
