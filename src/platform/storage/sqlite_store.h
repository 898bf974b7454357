#pragma once
// The saved store on disk: a KeyValueStore backed by an SQLite file. Only the application creates
// one; everything else sees the KeyValueStore interface in platform/core.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/kv_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

// SQLite file in WAL mode with synchronous=NORMAL, written by a thread of its own so the frame
// never waits for the disk. A file that cannot be read is moved aside (never deleted) and the
// game starts with an empty store.
class SqliteStore : public KeyValueStore {
public:
    explicit SqliteStore(std::string path);
    ~SqliteStore() override;
    void flush() override;
    bool ok() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    // Where a damaged file was moved, or "" when the file opened cleanly.
    const std::string& movedAside() const { return movedAside_; }

protected:
    void write(std::vector<Change> changes) override;

private:
    bool open();
    bool tryOpen(std::string& error);
    void closeDb();
    void writerLoop();
    void apply(const std::vector<Change>& batch);

    std::string path_;
    std::string movedAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_, drained_;
    std::vector<std::vector<Change>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace qv
