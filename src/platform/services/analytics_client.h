#pragma once
// The analytics service as the game sees it: custom events by name, and named events with at
// most one integer parameter. What a client does with an event is its own business; the game
// ignores the outcome of every send.
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    virtual void customEvent(const std::string& name) = 0;
    // `param` is absent for a named event without a parameter.
    virtual void namedEvent(const std::string& name,
                            const std::optional<std::pair<std::string, int>>& param) = 0;
};

// Keeps every event in memory, for tests.
class RecordingAnalyticsClient : public AnalyticsClient {
public:
    struct Event {
        std::string name;
        bool custom = false;
        std::optional<std::pair<std::string, int>> param;
    };
    void customEvent(const std::string& name) override;
    void namedEvent(const std::string& name,
                    const std::optional<std::pair<std::string, int>>& param) override;
    const std::vector<Event>& events() const { return events_; }
    int count(const std::string& name) const;

private:
    std::vector<Event> events_;
};

// The desktop client: appends one JSON object per line to a local file,
//   {"time": <seconds since the Unix epoch>, "event": "level_complete",
//    "params": {"level_index": 1}}
// and sends nothing anywhere. A file that cannot be opened costs an error line, once.
class JsonLinesAnalyticsClient : public AnalyticsClient {
public:
    using TimeSource = std::function<double()>;
    explicit JsonLinesAnalyticsClient(std::string path, TimeSource now = {});
    void customEvent(const std::string& name) override;
    void namedEvent(const std::string& name,
                    const std::optional<std::pair<std::string, int>>& param) override;
    const std::string& path() const { return path_; }

private:
    void append(const std::string& name, const std::optional<std::pair<std::string, int>>& param);
    std::string path_;
    TimeSource now_;
    std::ofstream out_;
    bool failed_ = false;
};

}  // namespace qv
