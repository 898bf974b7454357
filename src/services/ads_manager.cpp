#include "services/ads_manager.h"

#include "frontend/mainmenu.h"
#include "frontend/ui_helpers.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/services/app_services.h"
#include "platform/services/build_settings.h"
#include "platform/services/display_ads.h"

namespace qv {

Ref<Ads_Manager> Ads_Manager::Instance;

Ads_Manager::Ads_Manager()
    : appID(build_settings::kDisplayAdAppId), videoAdID(build_settings::kVideoAdGameId) {}

void Ads_Manager::describe(ClassInfo<Ads_Manager>& c) {
    c.field("enableTestMode", &Ads_Manager::enableTestMode)
        .method("ShowRewardedVideoAd", &Ads_Manager::ShowRewardedVideoAd)
        .method("InitVideoAds", &Ads_Manager::InitVideoAds);
}

VideoAdClient* Ads_Manager::videoAds() const {
    return engine().service<VideoAdClient>();
}

void Ads_Manager::awake() {
    appServices(engine()).setScreenNeverSleeps(true);
    if (Instance) {
        engine().destroy(&gameObject());
        return;
    }
    Instance = this;
    engine().keepAcrossLoads(&gameObject());
}

void Ads_Manager::start() {
    if (IsInternetConnection())
        InitializeAds();
    else
        isAdInitialized = false;
}

void Ads_Manager::InitializeAds() {
    isAdInitialized = true;  // before either service answers, whatever they report
    displayAds(engine()).initialize(appID);
    InitVideoAds();
}

void Ads_Manager::InitVideoAds() {
    if (videoAdID.empty()) {
        log::error("Video ads cannot be initialised: the game id is null or empty");
        return;
    }
    VideoAdClient* v = videoAds();
    if (!v || !v->isSupported()) return;
    if (v->isInitialized()) {
        log::info("Video ads are already initialised");
        return;
    }
    v->initialize(videoAdID, enableTestMode);
}

bool Ads_Manager::CheckInitialization() {
    if (isAdInitialized) return true;
    InitializeAds();
    return false;
}

bool Ads_Manager::IsInternetConnection() {
    return reachable(appServices(engine()).reachability());
}

bool Ads_Manager::isRewardedReady() {
    if (!IsInternetConnection()) return false;
    if (isAdInitialized) {
        VideoAdClient* v = videoAds();
        return v && v->isReady(kRewardedPlacement);
    }
    InitializeAds();
    return false;
}

void Ads_Manager::ShowRewardedVideoAd() {
    VideoAdClient* v = videoAds();
    if (!v || !v->isReady(kRewardedPlacement)) return;
    // The outcome may come frames later; the manager is checked again when it does.
    Ref<Ads_Manager> self(this);
    v->show(kRewardedPlacement, [self](VideoAdResult r) {
        if (Ads_Manager* m = self.get()) m->HandleShowResult(r);
    });
}

void Ads_Manager::HandleShowResult(VideoAdResult result) {
    // The main menu started the video; if it is gone by now the outcome has nowhere to go.
    mainmenu* menu = mainmenu::instance.get();
    switch (result) {
        case VideoAdResult::Failed:
            log::error("Video failed to show.");
            if (menu) ui::show(menu->noRewardPanel, true);
            break;
        case VideoAdResult::Finished:
            if (menu) menu->addRewardCoin();
            break;
        case VideoAdResult::Skipped:
            break;
    }
}

}  // namespace qv
