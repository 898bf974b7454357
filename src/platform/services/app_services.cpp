/*
 * Answers device questions for the desktop: build version, network state and screen saver control.
 * Callers go through appServices, which prefers the engine's registered service and otherwise
 * shares one offline fallback.
 */
#include "platform/services/app_services.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace qv {

namespace {

// Used when no AppServices was provided (small tests): offline, never quits.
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

NetworkReachability DesktopAppServices::reachability() const {
    // Offline is tested first, so it wins when both switches are set.
    if (config_.offline) return NetworkReachability::NotReachable;
    if (config_.online) return NetworkReachability::ViaLocalAreaNetwork;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool found = false;
    // The first interface that is up, is not loopback and has an address ends the walk; no packet
    // is sent, so this does not prove the internet answers.
    for (ifaddrs* i = list; i && !found; i = i->ifa_next)
        found = (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK) && i->ifa_addr;
    freeifaddrs(list);
    return found ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void DesktopAppServices::setScreenNeverSleeps(bool on) {
    neverSleeps_ = on;
    // Without SDL video only the flag is recorded.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (on)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
}

}  // namespace qv
