#include "platform/services/display_ads.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace qv {

DisplayAdClient& displayAds(Engine& engine) {
    if (DisplayAdClient* c = engine.service<DisplayAdClient>()) return *c;
    static RecordingDisplayAds quiet;
    return quiet;
}

void DesktopDisplayAds::initialize(const std::string& appId) {
    initialized_ = true;
    // The identifier is a public application id, not a secret; only its length is logged.
    log::infof("display ads started ({} character application id)", appId.size());
}

}  // namespace qv
