#include "services/open_address.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/url_opener.h"

namespace qv {

bool openAddress(Engine& engine, std::string_view address) {
    if (UrlOpener* o = engine.service<UrlOpener>()) return o->open(std::string(address));
    log::errorf("no web opener on this platform; not opening {}", address);
    return false;
}

}  // namespace qv
