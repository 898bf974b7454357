#pragma once
// The desktop's video ads: no ad network, a local sponsor reel instead. Once initialised the
// rewarded placement is ready after a short load; showing it covers the screen for a few
// seconds with a skip button that appears after a delay, then answers Finished (watched to the
// end) or Skipped. Failed when the reel cannot be shown (not ready, unknown placement). The reel
// runs in unscaled time, so it plays the same over a paused level.
//
// Scripted runs can fix the outcome: Finished plays the reel out, Skipped presses skip as soon
// as it appears, Failed refuses to show.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/ref.h"
#include "platform/services/video_ad_client.h"

namespace qv {

class Engine;
class GameObject;

class SponsorReelVideoAdClient : public VideoAdClient {
public:
    struct Config {
        double loadSeconds = 1.0;  // after initialisation and after each reel
        double reelSeconds = 5.0;
        double skipAfter = 2.0;
        std::optional<VideoAdResult> scripted;
    };
    SponsorReelVideoAdClient(Engine& engine, Config config);
    ~SponsorReelVideoAdClient() override;

    bool isSupported() const override { return true; }
    bool isInitialized() const override { return initialized_; }
    void initialize(const std::string& gameId, bool testMode) override;
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement, ResultCallback onResult) override;

    bool showing() const { return static_cast<bool>(reel_); }
    // Called by the reel's own component.
    void finish(VideoAdResult result);

    static constexpr const char* kPlacement = "rewardedVideo";

private:
    Engine& engine_;
    Config config_;
    bool initialized_ = false;
    double readyAt_ = 0;
    Ref<GameObject> reel_;
    ResultCallback pending_;
};

}  // namespace qv
