#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace qv {

void CaptureSink::write(const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

std::vector<LogLine> CaptureSink::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool CaptureSink::contains(std::string_view text) const {
    return count(text) > 0;
}

int CaptureSink::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const LogLine& l) { return l.text == text; }));
}

void CaptureSink::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void StderrSink::write(const LogLine& line) {
    std::fprintf(stderr, "%s%s\n", line.level == LogLevel::Error ? "error: " : "",
                 line.text.c_str());
}

FileSink::FileSink(const std::string& path) {
    file_ = std::fopen(path.c_str(), "a");
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::write(const LogLine& line) {
    if (!file_) return;
    std::fprintf(file_, "%s %s\n", line.level == LogLevel::Error ? "[error]" : "[info] ",
                 line.text.c_str());
    std::fflush(file_);
}

namespace {
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::shared_ptr<LogSink>>& sinks() {
    static std::vector<std::shared_ptr<LogSink>> s;
    return s;
}
}  // namespace

namespace log {
void addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinkMutex());
    sinks().push_back(std::move(sink));
}
void removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(sinkMutex());
    auto& s = sinks();
    s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}
void clearSinks() {
    std::lock_guard lock(sinkMutex());
    sinks().clear();
}
void write(LogLevel level, std::string text) {
    std::lock_guard lock(sinkMutex());
    LogLine line{level, std::move(text)};
    for (auto& s : sinks()) s->write(line);
}
}  // namespace log

}  // namespace qv
