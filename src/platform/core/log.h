#pragma once
// The debug log: debug, information, warning and error lines, to every attached sink. The game
// writes plain text lines ("Mission Complete", "Next Car1"); the engine adds its own diagnostics.
// Debug lines are the chatty ones (a line per physics step is possible): they belong in the
// file, not on the terminal.
#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class LogLevel { Debug, Info, Warning, Error };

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

// Lines at `least` and above; warnings and errors unless the player asks for more (--verbose).
class StderrSink : public LogSink {
public:
    explicit StderrSink(LogLevel least = LogLevel::Warning) : least_(least) {}
    void write(const LogLine& line) override;

private:
    LogLevel least_;
};

// Every line, buffered: the file is flushed after a warning or an error (the lines that explain
// a failure) and when the sink closes, not after each line. When the file passes `rotateAt`
// bytes it becomes <path>.1 (replacing the older copy) and a new file starts, so a long session
// or many runs keep at most about twice that on disk.
class FileSink : public LogSink {
public:
    static constexpr std::uintmax_t kRotateAt = 1024 * 1024;
    explicit FileSink(const std::string& path, std::uintmax_t rotateAt = kRotateAt);
    ~FileSink() override;
    void write(const LogLine& line) override;
    bool ok() const { return file_ != nullptr; }

private:
    void open();
    void rotate();
    std::string path_;
    std::uintmax_t rotateAt_;
    std::uintmax_t size_ = 0;
    std::FILE* file_ = nullptr;
};

namespace log {
void addSink(std::shared_ptr<LogSink> sink);
void removeSink(const std::shared_ptr<LogSink>& sink);
void clearSinks();
void write(LogLevel level, std::string text);
inline void debug(std::string text) {
    write(LogLevel::Debug, std::move(text));
}
inline void info(std::string text) {
    write(LogLevel::Info, std::move(text));
}
inline void warning(std::string text) {
    write(LogLevel::Warning, std::move(text));
}
inline void error(std::string text) {
    write(LogLevel::Error, std::move(text));
}
template <class... A>
void debugf(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void infof(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warningf(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void errorf(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}
}  // namespace log

}  // namespace qv
