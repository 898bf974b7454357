#include "platform/services/app_services.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"

extern char** environ;

namespace qv {

bool isWebAddress(const std::string& address) {
    auto startsWithNoCase = [&](const char* prefix) {
        std::size_t i = 0;
        for (; prefix[i]; ++i)
            if (i >= address.size() ||
                std::tolower(static_cast<unsigned char>(address[i])) != prefix[i])
                return false;
        return true;
    };
    std::size_t hostStart = 0;
    if (startsWithNoCase("https://"))
        hostStart = 8;
    else if (startsWithNoCase("http://"))
        hostStart = 7;
    else
        return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f) return false;  // spaces and control characters
    // A host must follow the scheme: not empty, not starting with a separator.
    if (hostStart >= address.size()) return false;
    const char first = address[hostStart];
    return first != '/' && first != '?' && first != '#' && first != ':' && first != '@';
}

namespace {

// Used when no AppServices was provided (small tests): offline, opens nothing.
class QuietAppServices : public RecordingAppServices {
public:
    QuietAppServices() {
        versionString = QV_VERSION;
        network = NetworkReachability::NotReachable;
    }
};

}  // namespace

AppServices& appServices(Engine& engine) {
    if (AppServices* s = engine.service<AppServices>()) return *s;
    static QuietAppServices quiet;
    return quiet;
}

std::string DesktopAppServices::version() const {
    return QV_VERSION;
}

bool DesktopAppServices::openURL(const std::string& address) {
    if (!isWebAddress(address)) {
        log::errorf("refused to open '{}': only http and https addresses are opened", address);
        return false;
    }
    if (!config_.launchOpener) {
        log::infof("would open {}", address);
        return true;
    }
    // An argument vector, no shell: the address reaches the opener as one argument whatever
    // it contains.
    std::string program = config_.opener;
    std::string arg = address;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::errorf("cannot start '{}' to open {}", program, address);
        return false;
    }
    // Reap the opener when it ends so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

NetworkReachability DesktopAppServices::reachability() const {
    if (config_.offline) return NetworkReachability::NotReachable;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next)
        found = (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK) && i->ifa_addr;
    freeifaddrs(list);
    return found ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void DesktopAppServices::setScreenNeverSleeps(bool on) {
    neverSleeps_ = on;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (on)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
}

bool RecordingAppServices::openURL(const std::string& address) {
    if (!isWebAddress(address)) {
        log::errorf("refused to open '{}': only http and https addresses are opened", address);
        return false;
    }
    opened.push_back(address);
    return true;
}

}  // namespace qv
