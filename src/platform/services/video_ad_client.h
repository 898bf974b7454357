#pragma once
// The video-ad service as the game sees it. show() reports its outcome through the callback on
// the main thread, either at once or in a later frame.
#include <functional>
#include <string>
#include <vector>

namespace qv {

enum class VideoAdResult { Finished, Skipped, Failed };

class VideoAdClient {
public:
    using ResultCallback = std::function<void(VideoAdResult)>;
    virtual ~VideoAdClient() = default;
    virtual bool isSupported() const = 0;
    virtual bool isInitialized() const = 0;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isReady(const std::string& placement) const = 0;
    virtual void show(const std::string& placement, ResultCallback onResult) = 0;
};

// Records what the game asked; shows stay pending until the test completes them.
class RecordingVideoAdClient : public VideoAdClient {
public:
    struct Init {
        std::string gameId;
        bool testMode;
    };
    bool supported = true;
    bool ready = true;

    bool isSupported() const override { return supported; }
    bool isInitialized() const override { return !inits_.empty(); }
    void initialize(const std::string& gameId, bool testMode) override {
        inits_.push_back({gameId, testMode});
    }
    bool isReady(const std::string&) const override { return ready && isInitialized(); }
    void show(const std::string& placement, ResultCallback onResult) override {
        shows_.push_back(placement);
        pending_.push_back(std::move(onResult));
    }
    // Delivers `r` to the oldest pending show; false when none is pending.
    bool complete(VideoAdResult r);

    const std::vector<Init>& inits() const { return inits_; }
    const std::vector<std::string>& shows() const { return shows_; }
    std::size_t pendingShows() const { return pending_.size(); }

private:
    std::vector<Init> inits_;
    std::vector<std::string> shows_;
    std::vector<ResultCallback> pending_;
};

// The desktop client: always supported, ready once initialised, and reports a fixed outcome
// (finished unless a scripted run asks otherwise) as soon as an ad is shown.
class DesktopVideoAdClient : public VideoAdClient {
public:
    explicit DesktopVideoAdClient(VideoAdResult outcome = VideoAdResult::Finished)
        : outcome_(outcome) {}
    bool isSupported() const override { return true; }
    bool isInitialized() const override { return initialized_; }
    void initialize(const std::string& gameId, bool testMode) override;
    bool isReady(const std::string&) const override { return initialized_; }
    void show(const std::string& placement, ResultCallback onResult) override;
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }

private:
    VideoAdResult outcome_;
    bool initialized_ = false;
    bool testMode_ = false;
    std::string gameId_;
};

// "finished" | "skipped" | "failed"; false for anything else.
bool parseVideoAdResult(const std::string& text, VideoAdResult& out);

}  // namespace qv
