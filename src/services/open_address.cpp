#include "services/open_address.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/notices.h"
#include "platform/services/url_opener.h"

namespace qv {

bool openAddress(Engine& engine, std::string_view address) {
    UrlOpener* o = engine.service<UrlOpener>();
    if (o && o->open(std::string(address))) return true;
    if (!o) log::errorf("no web opener on this platform; not opening {}", address);
    // A button that does nothing looks broken: say why, and give the address to type in.
    if (Notices* n = engine.service<Notices>())
        n->post("NO WEB BROWSER COULD BE OPENED HERE.\nTHE PAGE IS AT " + std::string(address));
    return false;
}

}  // namespace qv
