/*
 * Passes log lines to the attached sinks and implements the memory, stderr and file sinks.
 * log::write wraps the text in a LogLine and hands it to the sinks in the order they were added,
 * under the mutex that also guards adding and removing them. StderrSink and FileSink have no lock
 * of their own and rely on that mutex; CaptureSink has one because its lines are also read
 * directly.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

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
    if (line.level < least_) return;
    const char* prefix = line.level == LogLevel::Error     ? "error: "
                         : line.level == LogLevel::Warning ? "warning: "
                                                           : "";
    std::fprintf(stderr, "%s%s\n", prefix, line.text.c_str());
}

FileSink::FileSink(const std::string& path, std::uintmax_t rotateAt)
    : path_(path), rotateAt_(rotateAt) {
    std::error_code ec;
    const auto existing = std::filesystem::file_size(path_, ec);
    // A file that can't be measured, such as one that doesn't exist yet, goes straight to open().
    // One already at the limit is moved aside before the first line, and rotate() opens the new
    // one.
    if (!ec && existing >= rotateAt_) {
        rotate();
        return;
    }
    open();
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::open() {
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) return;
    std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);  // room for a few seconds of debug lines
    std::fseek(file_, 0, SEEK_END);
    const long at = std::ftell(file_);
    // Appending continues an earlier file, so counting starts at its present length.
    size_ = at > 0 ? std::uintmax_t(at) : 0;
}

void FileSink::rotate() {
    // Closing writes out the buffered lines, so they stay with the old file.
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".1", ec);
    open();
}

void FileSink::write(const LogLine& line) {
    if (!file_) return;
    // Indexed by the level's number, so the order must match LogLevel: Warning is 2 and gives
    // "[warn] ".
    static constexpr const char* kPrefix[] = {"[debug]", "[info] ", "[warn] ", "[error]"};
    const int n = std::fprintf(file_, "%s %s\n", kPrefix[int(line.level)], line.text.c_str());
    if (n > 0) size_ += std::uintmax_t(n);
    if (line.level >= LogLevel::Warning) std::fflush(file_);
    // Checked after the write, so no line is split across two files.
    if (size_ >= rotateAt_) rotate();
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
    // Held while the sinks write, and not recursive: a sink must not log from its own write().
    std::lock_guard lock(sinkMutex());
    LogLine line{level, std::move(text)};
    for (auto& s : sinks()) s->write(line);
}
}  // namespace log

}  // namespace qv
