#include "platform/services/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "platform/core/log.h"

extern char** environ;

namespace qv {

bool isOpenableUrl(const std::string& url) {
    const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!scheme) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto ch = static_cast<unsigned char>(c);
        return ch < 0x20 || ch == 0x7f;
    });
}

bool RecordingUrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log::errorf("refusing to open '{}': only http and https addresses", url);
        return false;
    }
    opened_.push_back(url);
    return true;
}

bool DesktopUrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log::errorf("refusing to open '{}': only http and https addresses", url);
        return false;
    }
    // The opener returns quickly; finished children are reaped here without waiting.
    std::erase_if(children_, [](int c) { return waitpid(c, nullptr, WNOHANG) != 0; });
    std::string prog = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        log::error("cannot start xdg-open to open a web page");
        return false;
    }
    children_.push_back(pid);
    return true;
}

}  // namespace qv
