#pragma once
// Opens a web page through the engine's UrlOpener. Where none can open it, the request is
// logged and the player is told, with the address, through the engine's Notices.
#include <string_view>

namespace qv {

class Engine;

bool openAddress(Engine& engine, std::string_view address);

}  // namespace qv
