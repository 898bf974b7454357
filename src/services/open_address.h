#pragma once
// Opens a web page through the engine's UrlOpener; without one (small tests) the request is
// logged and dropped.
#include <string_view>

namespace qv {

class Engine;

bool openAddress(Engine& engine, std::string_view address);

}  // namespace qv
