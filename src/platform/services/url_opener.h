#pragma once
// Opening a web page. Only http and https addresses are accepted; the desktop opener is started
// with an argument vector, never through a shell, so an address cannot become a command.
#include <string>
#include <vector>

namespace qv {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False (and a log line) when the address is refused or the opener cannot start.
    virtual bool open(const std::string& url) = 0;
};

// True for an address that starts with http:// or https:// and holds no control characters.
bool isOpenableUrl(const std::string& url);

// Records addresses (headless runs and tests); refuses what the desktop opener would refuse.
class RecordingUrlOpener : public UrlOpener {
public:
    bool open(const std::string& url) override;
    const std::vector<std::string>& opened() const { return opened_; }
    // False: acts as a system with no web browser (every open fails and records nothing).
    bool browserPresent = true;

private:
    std::vector<std::string> opened_;
};

// Hands the address to xdg-open (or `program`) in a child process and does not wait for it.
class DesktopUrlOpener : public UrlOpener {
public:
    explicit DesktopUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    // False, and a log line, when the program is not on PATH (a desktop without xdg-utils).
    bool open(const std::string& url) override;

private:
    std::string program_;
    std::vector<int> children_;  // pids not yet reaped
};

// True when `program` names an executable file on PATH (or is a path to one).
bool programOnPath(const std::string& program);

}  // namespace qv
