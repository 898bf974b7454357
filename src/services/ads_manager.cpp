/*
 * Starts the display and video ad services and passes the result of a rewarded video to a handler
 * installed from outside. Initialisation is tried in start when the network is reachable;
 * otherwise the first later call to CheckInitialization, or to isRewardedReady once online, makes
 * the attempt. isAdInitialized records that an attempt was made, not that a service is ready.
 */
#include "services/ads_manager.h"

#include "game_data/build_settings.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/services/app_services.h"
#include "platform/services/display_ads.h"

namespace qv {

Ref<AdsManager> AdsManager::Instance;
AdsManager::RewardHandler AdsManager::onRewardedResult = nullptr;

AdsManager::AdsManager()
    : appID(build_settings::kDisplayAdAppId), videoAdID(build_settings::kVideoAdGameId) {}

void AdsManager::describe(ClassInfo<AdsManager>& c) {
    c.field("enableTestMode", &AdsManager::enableTestMode)
        .method("ShowRewardedVideoAd", &AdsManager::ShowRewardedVideoAd)
        .method("InitVideoAds", &AdsManager::InitVideoAds);
}

VideoAdClient* AdsManager::videoAds() const {
    return engine().service<VideoAdClient>();
}

void AdsManager::awake() {
    appServices(engine()).setScreenNeverSleeps(true);
    // A later copy leaves before it can replace Instance or be kept across loads.
    if (Instance) {
        engine().destroy(&gameObject());
        return;
    }
    Instance = this;
    engine().keepAcrossLoads(&gameObject());
}

void AdsManager::start() {
    if (IsInternetConnection())
        InitializeAds();
    else
        isAdInitialized = false;
}

void AdsManager::InitializeAds() {
    isAdInitialized = true;  // before either service answers, whatever they report
    displayAds(engine()).initialize(appID);
    InitVideoAds();
}

void AdsManager::InitVideoAds() {
    if (videoAdID.empty()) {
        log::error("Video ads cannot be initialised: the game id is null or empty");
        return;
    }
    VideoAdClient* v = videoAds();
    // The video client is optional: without one, or where it is unsupported, video ads quietly
    // stay off.
    if (!v || !v->isSupported()) return;
    if (v->isInitialized()) {
        log::info("Video ads are already initialised");
        return;
    }
    v->initialize(videoAdID, enableTestMode);
}

// Returns false on the call that triggers the initialisation, even though the flag is set by then;
// the next call returns true.
bool AdsManager::CheckInitialization() {
    if (isAdInitialized) return true;
    InitializeAds();
    return false;
}

bool AdsManager::IsInternetConnection() {
    return reachable(appServices(engine()).reachability());
}

// Also serves as the retry after an offline start: the first online call starts the services and
// reports false, and later calls ask the client itself.
bool AdsManager::isRewardedReady() {
    if (!IsInternetConnection()) return false;
    if (isAdInitialized) {
        VideoAdClient* v = videoAds();
        return v && v->isReady(kRewardedPlacement);
    }
    InitializeAds();
    return false;
}

void AdsManager::ShowRewardedVideoAd() {
    VideoAdClient* v = videoAds();
    if (!v || !v->isReady(kRewardedPlacement)) return;
    // The outcome may come frames later; the manager is checked again when it does.
    Ref<AdsManager> self(this);
    v->show(kRewardedPlacement, [self](VideoAdResult r) {
        if (AdsManager* m = self.get()) m->HandleShowResult(r);
    });
}

// Every outcome is forwarded, failures included, so the handler must check the result before
// granting anything. With no handler installed the result is dropped.
void AdsManager::HandleShowResult(VideoAdResult result) {
    if (result == VideoAdResult::Failed) log::error("Video failed to show.");
    if (onRewardedResult) onRewardedResult(result);
}

}  // namespace qv
