#pragma once
// The saved store: 32-bit integers by key. Reads and writes hit memory; commit() (end of every
// frame) hands the keys changed since the last commit to the backend in one transaction.
// Writing a value that is already there costs nothing.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
    void setInt(const std::string& key, std::int32_t value);
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
    void deleteKey(const std::string& key);
    const std::unordered_map<std::string, std::int32_t>& values() const { return values_; }
    std::size_t dirtyCount() const { return dirty_.size() + erased_.size(); }

    // Hands changed keys to the backend; must not wait for the disk.
    void commit();
    // Waits until everything committed so far is on disk.
    virtual void flush() {}

protected:
    struct Change {
        std::string key;
        std::int32_t value;
        bool erased;
    };
    virtual void write(std::vector<Change> changes) = 0;
    std::unordered_map<std::string, std::int32_t> values_;

private:
    // Changed entries by address (unordered_map nodes never move), so a write hashes its key
    // once; erased keys by name, since their node is gone.
    std::unordered_set<std::unordered_map<std::string, std::int32_t>::value_type*> dirty_;
    std::unordered_set<std::string> erased_;
};

class MemoryStore : public KeyValueStore {
public:
    int transactions() const { return transactions_; }

protected:
    void write(std::vector<Change>) override { ++transactions_; }

private:
    int transactions_ = 0;
};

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
