#pragma once
// What the game asks of the device it runs on: the application's version, quitting, opening a
// web address, whether a network is reachable, and keeping the screen awake. The desktop
// implementation opens addresses with the desktop's opener; tests use the recording twin.
//
// Opening an address is the one place where outside text reaches a program start, so it is
// narrow on purpose: only http and https addresses, handed over as one argument, never a shell.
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
    // False (and a log line) when the address is refused or the opener cannot start.
    virtual bool openURL(const std::string& address) = 0;
    virtual NetworkReachability reachability() const = 0;
    // True: the screen never dims or sleeps while the game runs.
    virtual void setScreenNeverSleeps(bool on) = 0;
    virtual bool screenNeverSleeps() const = 0;
};

// True for an absolute http or https address with a host and no spaces or control characters.
bool isWebAddress(const std::string& address);

// Reachable by any means (carrier data or a local network).
inline bool reachable(NetworkReachability r) {
    return r != NetworkReachability::NotReachable;
}

// The engine's AppServices, or a quiet offline stand-in when none was provided.
AppServices& appServices(Engine& engine);

class DesktopAppServices : public AppServices {
public:
    struct Config {
        bool offline = false;      // --offline: act as if no network were reachable
        bool launchOpener = true;  // false in headless runs: log the address instead
        std::string opener = "xdg-open";
    };
    DesktopAppServices() : DesktopAppServices(Config{}) {}
    explicit DesktopAppServices(Config config) : config_(std::move(config)) {}

    std::string version() const override;
    void quit() override { quit_ = true; }
    bool quitRequested() const override { return quit_; }
    bool openURL(const std::string& address) override;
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
    std::vector<std::string> opened;  // addresses accepted by openURL, in order
    int quitCount = 0;
    mutable int reachabilityQueries = 0;
    bool neverSleeps = false;
    int sleepCalls = 0;

    std::string version() const override { return versionString; }
    void quit() override { ++quitCount; }
    bool quitRequested() const override { return quitCount > 0; }
    bool openURL(const std::string& address) override;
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
