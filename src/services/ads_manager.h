// AdsManager — scene type "Ads_Manager".
// Starts the two ad services once per run and offers the rewarded video. The first manager to
// come to life becomes `Instance` and survives scene loads; a later copy removes its own object
// at the end of the frame. Every copy keeps the screen awake first.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/services/video_ad_client.h"

namespace qv {

template <class T>
class ClassInfo;

class AdsManager : public Behaviour {
public:
    static Ref<AdsManager> Instance;
    static constexpr const char* kRewardedPlacement = "rewardedVideo";

    // Settings fixed in the build, not scene data.
    std::string appID;
    std::string videoAdID;
    bool enableTestMode = false;
    bool isAdInitialized = false;

    AdsManager();
    void awake() override;
    void start() override;

    void ShowRewardedVideoAd();
    bool isRewardedReady();
    bool IsInternetConnection();
    void InitVideoAds();
    bool CheckInitialization();
    void HandleShowResult(VideoAdResult result);

    // Where a rewarded video's outcome goes once it is known. The screen that offers the reward
    // (the main menu) installs it at start-up, so the ad manager needs no front-end header.
    using RewardHandler = void (*)(VideoAdResult result);
    static RewardHandler onRewardedResult;

    static void describe(ClassInfo<AdsManager>& c);

private:
    void InitializeAds();
    VideoAdClient* videoAds() const;
};

}  // namespace qv
