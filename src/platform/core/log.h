#pragma once
// The debug log: information and error lines, to every attached sink. The game writes plain
// text lines ("Mission Complete", "Next Car1"); the engine adds its own diagnostics.
#include <fmt/format.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogLine& line) = 0;
};

// Keeps every line in memory; tests read them back.
class CaptureSink : public LogSink {
public:
    void write(const LogLine& line) override;
    std::vector<LogLine> lines() const;
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

class StderrSink : public LogSink {
public:
    void write(const LogLine& line) override;
};

class FileSink : public LogSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    void write(const LogLine& line) override;
    bool ok() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
};

namespace log {
void addSink(std::shared_ptr<LogSink> sink);
void removeSink(const std::shared_ptr<LogSink>& sink);
void clearSinks();
void write(LogLevel level, std::string text);
inline void info(std::string text) {
    write(LogLevel::Info, std::move(text));
}
inline void error(std::string text) {
    write(LogLevel::Error, std::move(text));
}
template <class... A>
void infof(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void errorf(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}
}  // namespace log

}  // namespace qv
