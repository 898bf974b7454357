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

private:
    std::vector<std::string> opened_;
};

// Hands the address to xdg-open in a child process and does not wait for it.
class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const std::string& url) override;

private:
    std::vector<int> children_;  // pids not yet reaped
};

}  // namespace qv
