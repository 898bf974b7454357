#include "platform/core/damaged_copy.h"

#include <ctime>
#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

std::string freeDamagedName(const std::string& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    // symlink_status, so that a dangling link counts as taken; a name that cannot be looked at
    // at all ends the search (the move that follows fails and says why).
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(name, ec)); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace qv
