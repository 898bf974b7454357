#pragma once
// Starts the two ad services once per run and offers the rewarded video. The first manager to
// come to life becomes `Instance` and survives scene loads; a later copy removes its own object
// at the end of the frame. Every copy keeps the screen awake first.
#include <string>

#include "platform/core/component.h"
#include "platform/services/video_ad_client.h"

namespace qv {

template <class T>
class ClassInfo;

class Ads_Manager : public Behaviour {
public:
    static Ref<Ads_Manager> Instance;
    static constexpr const char* kRewardedPlacement = "rewardedVideo";

    // Settings fixed in the build, not scene data.
    std::string appID;
    std::string videoAdID;
    bool enableTestMode = false;
    bool isAdInitialized = false;

    Ads_Manager();
    void awake() override;
    void start() override;

    void ShowRewardedVideoAd();
    bool isRewardedReady();
    bool IsInternetConnection();
    void InitVideoAds();
    bool CheckInitialization();
    void HandleShowResult(VideoAdResult result);

    static void describe(ClassInfo<Ads_Manager>& c);

private:
    void InitializeAds();
    VideoAdClient* videoAds() const;
};

}  // namespace qv
