#pragma once
// Short messages for the player from code that has no screen of its own: what a button did
// when the platform could not do what it does elsewhere (no web browser to open a page, a share
// that went to the clipboard). A screen's notice banner shows the latest one.
#include <string>

namespace qv {

class Notices {
public:
    void post(std::string text) {
        latest_ = std::move(text);
        ++serial_;
    }
    // Every post moves the serial on, so a banner shows a repeated message again.
    int serial() const { return serial_; }
    const std::string& latest() const { return latest_; }

private:
    std::string latest_;
    int serial_ = 0;
};

}  // namespace qv
