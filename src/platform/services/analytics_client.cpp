/*
 * Takes the game's events to one of two ends: a vector that tests can count by name, or a local
 * file of JSON lines. In the file client both kinds of event meet in append(), which opens the
 * file on the first event and, if that fails, drops this event and all later ones.
 */
#include "platform/services/analytics_client.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace qv {

void RecordingAnalyticsClient::customEvent(const std::string& name) {
    events_.push_back(Event{name, true, std::nullopt});
}

void RecordingAnalyticsClient::namedEvent(const std::string& name,
                                          const std::optional<std::pair<std::string, int>>& param) {
    events_.push_back(Event{name, false, param});
}

int RecordingAnalyticsClient::count(const std::string& name) const {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                          [&](const auto& e) { return e.name == name; }));
}

JsonLinesAnalyticsClient::JsonLinesAnalyticsClient(std::string path, TimeSource now)
    : path_(std::move(path)), now_(std::move(now)) {
    // Calling an empty std::function would throw, so the system clock is used when no source is
    // given; passing one makes the times repeatable.
    if (!now_) {
        now_ = [] {
            using namespace std::chrono;
            return duration<double>(system_clock::now().time_since_epoch()).count();
        };
    }
}

void JsonLinesAnalyticsClient::customEvent(const std::string& name) {
    // The line carries no mark of the kind: a custom event and a named one without a parameter are
    // written alike.
    append(name, std::nullopt);
}

void JsonLinesAnalyticsClient::namedEvent(const std::string& name,
                                          const std::optional<std::pair<std::string, int>>& param) {
    append(name, param);
}

void JsonLinesAnalyticsClient::append(const std::string& name,
                                      const std::optional<std::pair<std::string, int>>& param) {
    if (failed_) return;
    if (!out_.is_open()) {
        out_.open(path_, std::ios::app);
        if (!out_) {
            failed_ = true;
            log::errorf("analytics: cannot append to '{}'; events are dropped", path_);
            return;
        }
    }
    nlohmann::json line;
    line["time"] = now_();
    line["event"] = name;
    // Set even without a parameter, so readers find {} here and not a missing key.
    line["params"] = nlohmann::json::object();
    if (param) line["params"][param->first] = param->second;
    // Names come from scene data; the JSON writer escapes them, and replaces bad UTF-8.
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out_.flush();  // events are rare, and a crash must not lose the last ones
}

}  // namespace qv
