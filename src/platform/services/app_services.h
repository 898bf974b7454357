#pragma once
// What the game asks of the device it runs on: the application's version, quitting, whether a
// network is reachable, and keeping the screen awake. Opening web pages is UrlOpener's
// (url_opener.h). Tests use the recording twin.
#include <string>
#include <vector>

namespace qv {

class Engine;

enum class NetworkReachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

class AppServices {
public:
    virtual ~AppServices() = default;
    virtual std::string version() const = 0;
    virtual void quit() = 0;
    virtual bool quitRequested() const = 0;
    virtual NetworkReachability reachability() const = 0;
    // True: the screen never dims or sleeps while the game runs.
    virtual void setScreenNeverSleeps(bool on) = 0;
    virtual bool screenNeverSleeps() const = 0;
};

// Reachable by any means (carrier data or a local network).
inline bool reachable(NetworkReachability r) {
    return r != NetworkReachability::NotReachable;
}

// The engine's AppServices, or a quiet offline stand-in when none was provided.
AppServices& appServices(Engine& engine);

class DesktopAppServices : public AppServices {
public:
    struct Config {
        bool offline = false;  // --offline: act as if no network were reachable
        bool online = false;   // --online: act as if a local network were reachable
    };
    DesktopAppServices() : DesktopAppServices(Config{}) {}
    explicit DesktopAppServices(Config config) : config_(std::move(config)) {}

    std::string version() const override;
    void quit() override { quit_ = true; }
    bool quitRequested() const override { return quit_; }
    NetworkReachability reachability() const override;
    void setScreenNeverSleeps(bool on) override;
    bool screenNeverSleeps() const override { return neverSleeps_; }

private:
    Config config_;
    bool quit_ = false;
    bool neverSleeps_ = false;
};

// Records what the game asked; the network is whatever the test sets.
class RecordingAppServices : public AppServices {
public:
    std::string versionString = "9.8.7";
    NetworkReachability network = NetworkReachability::ViaLocalAreaNetwork;
    int quitCount = 0;
    mutable int reachabilityQueries = 0;
    bool neverSleeps = false;
    int sleepCalls = 0;

    std::string version() const override { return versionString; }
    void quit() override { ++quitCount; }
    bool quitRequested() const override { return quitCount > 0; }
    NetworkReachability reachability() const override {
        ++reachabilityQueries;
        return network;
    }
    void setScreenNeverSleeps(bool on) override {
        neverSleeps = on;
        ++sleepCalls;
    }
    bool screenNeverSleeps() const override { return neverSleeps; }
};

}  // namespace qv
