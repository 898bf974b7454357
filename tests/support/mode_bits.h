#pragma once
// Root opens and enters anything whatever its mode bits say, so a test of an unreadable file or
// an untraversable folder would prove nothing when the tests run as root. Such a test runs its
// body in a child process that first gives up the two capabilities that override mode bits
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH); for an ordinary user that changes nothing. The body
// returns a report for the parent to check. When the bits still do not hold in the child (some
// sandboxes), `enforced` is false and the caller skips.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <functional>
#include <string>

namespace qv::test {

struct ChildRun {
    bool enforced = false;
    bool exitedNormally = false;  // false when the body crashed or threw
    std::string report;           // what the body returned, or what it threw
};

inline bool dropModeBitOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// `probeDir` must be a writable folder; a mode-000 file is made there to see whether the bits
// hold.
inline ChildRun runWithModeBitsEnforced(const std::filesystem::path& probeDir,
                                        const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        close(fds[0]);
        auto say = [&](const std::string& s) {
            for (std::size_t at = 0; at < s.size();) {
                const ssize_t n = write(fds[1], s.data() + at, s.size() - at);
                if (n <= 0) break;
                at += std::size_t(n);
            }
        };
        dropModeBitOverrides();
        const std::string probe = (probeDir / "mode-bits-probe").string();
        unlink(probe.c_str());
        const int made = open(probe.c_str(), O_CREAT | O_WRONLY, 0);
        if (made >= 0) close(made);
        const int opened = open(probe.c_str(), O_RDONLY);
        unlink(probe.c_str());
        if (made < 0 || opened >= 0) {
            say("U");  // the bits do not hold here
            _exit(0);
        }
        say("E");
        // The child never returns into the test framework, whatever the body does.
        try {
            say(body());
            _exit(0);
        } catch (const std::exception& e) {
            say(std::string("threw: ") + e.what());
        } catch (...) {
            say("threw");
        }
        _exit(3);
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) got.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun r;
    r.enforced = !got.empty() && got[0] == 'E';
    r.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.report = got.empty() ? "" : got.substr(1);
    return r;
}

}  // namespace qv::test
