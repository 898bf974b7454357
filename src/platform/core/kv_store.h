#pragma once
// The saved store: 32-bit integers by key. Reads and writes hit memory; commit() (end of every
// frame) hands the keys changed since the last commit to the backend in one transaction.
// Writing a value that is already there costs nothing.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
    // Waits until everything committed so far is on disk (or has failed and waits for a retry).
    virtual void flush() {}
    // False while this run's progress does not reach the disk (the file is locked, unreadable or
    // read-only, or writes fail); the values still work in memory.
    virtual bool saving() const { return true; }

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

}  // namespace qv
