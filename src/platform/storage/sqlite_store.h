#pragma once
// The saved store on disk: a KeyValueStore backed by an SQLite file. Only the application creates
// one; everything else sees the KeyValueStore interface in platform/core.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/kv_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

// SQLite file in WAL mode with synchronous=NORMAL, written by a thread of its own so the frame
// never waits for the disk.
//
// Only a file SQLite itself calls corrupt or not a database is moved aside (never deleted), and
// the game starts with an empty store. A file that is merely locked by another program is waited
// for (up to `lockWait` seconds); one still locked, unreadable or on a read-only disk is never
// moved: the game runs from what it could read, in memory, without writing to it. A write that
// fails (a full disk, a lock) stays pending and is tried again, merged with later commits.
class SqliteStore : public KeyValueStore {
public:
    enum class Mode {
        Saving,    // read and written
        ReadOnly,  // values read, nothing written this run
        Memory,    // nothing could be read: an empty store in memory, nothing written
    };

    explicit SqliteStore(std::string path, double lockWait = 5.0);
    ~SqliteStore() override;
    void flush() override;
    // False too while writes fail (a full disk): the progress of now is not on disk.
    bool saving() const override { return mode_ == Mode::Saving && !failing_; }
    bool ok() const { return mode_ == Mode::Saving; }
    Mode mode() const { return mode_; }
    const std::string& path() const { return path_; }
    // Where a damaged file was moved, or "" when the file opened cleanly.
    const std::string& movedAside() const { return movedAside_; }
    // Changes whose write failed and that wait for the next attempt.
    std::size_t pendingWrites() const;
    // Seconds between attempts at a write that failed.
    void setRetryInterval(double seconds) { retryInterval_ = seconds; }

protected:
    void write(std::vector<Change> changes) override;

private:
    enum class Failure { None, Damaged, Busy, Other };
    Failure tryOpen(std::string& error);
    bool readOnly(std::string& error);
    bool readValues(std::string& error, int& code);
    void openOrDegrade(double lockWait);
    bool moveAside(const std::string& why);
    void closeDb();
    void writerLoop();
    bool apply(const std::vector<Change>& batch, std::string& error);

    std::string path_;
    std::string movedAside_;
    Mode mode_ = Mode::Memory;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_, drained_;
    std::vector<std::vector<Change>> queue_;
    std::map<std::string, Change> retry_;  // failed writes, by key
    std::size_t retrying_ = 0;             // of those, the ones being tried right now
    double retryInterval_ = 1.0;
    std::atomic<bool> failing_ = false;  // the last write failed (said once until one lands)
    bool busy_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace qv
