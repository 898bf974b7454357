/*
 * Checks web addresses and hands accepted ones to a browser launcher, or just records them. Both
 * openers apply isOpenableUrl first; the desktop one then reaps finished children, looks for its
 * program and spawns it, keeping the pid for a later reaping.
 */
#include "platform/services/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/core/log.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace qv {

bool isOpenableUrl(const std::string& url) {
    const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!scheme) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, UTF-8 bytes would be negative and count as control characters
        // without this cast.
        const auto ch = static_cast<unsigned char>(c);
        return ch < 0x20 || ch == 0x7f;
    });
}

bool programOnPath(const std::string& program) {
    if (program.empty()) return false;
    // A name with a slash is taken as a path and not searched for, as posix_spawnp does.
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        // "/usr/bin::/bin" yields "/usr/bin", an empty entry meaning the current directory, then
        // "/bin".
        const std::size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        const std::string file = (dir.empty() ? "." : dir) + "/" + program;
        if (access(file.c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool RecordingUrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log::errorf("refusing to open '{}': only http and https addresses", url);
        return false;
    }
    if (!browserPresent) {
        log::errorf("no web browser to open {}", url);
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
    // A spawn of a missing program can still look started (the child fails in exec): ask first.
    if (!programOnPath(program_)) {
        log::errorf("no {} on this system to open a web page", program_);
        return false;
    }
    // The argument vector needs writable strings, hence the local copies.
    std::string prog = program_;
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
        log::errorf("cannot start {} to open a web page", program_);
        return false;
    }
    children_.push_back(pid);
    return true;
}

}  // namespace qv
