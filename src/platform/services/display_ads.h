#pragma once
// The display-ad service client. The game only initialises it once per run; the desktop client
// records that it was started and shows nothing.
#include <string>
#include <vector>

namespace qv {

class Engine;

class DisplayAdClient {
public:
    virtual ~DisplayAdClient() = default;
    virtual void initialize(const std::string& appId) = 0;
};

// The engine's client, or a recording stand-in when none was provided.
DisplayAdClient& displayAds(Engine& engine);

class DesktopDisplayAds : public DisplayAdClient {
public:
    void initialize(const std::string& appId) override;
    bool initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

class RecordingDisplayAds : public DisplayAdClient {
public:
    std::vector<std::string> initializedWith;  // one entry per initialise call
    void initialize(const std::string& appId) override { initializedWith.push_back(appId); }
};

}  // namespace qv
