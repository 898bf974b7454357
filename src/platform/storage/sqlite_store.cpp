#include "platform/storage/sqlite_store.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>

#include "platform/core/log.h"

namespace qv {

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {
    if (open()) writer_ = std::thread([this] { writerLoop(); });
}

SqliteStore::~SqliteStore() {
    commit();  // what changed since the last frame; the writer drains it before it stops
    if (writer_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        writer_.join();
    }
    closeDb();
}

void SqliteStore::closeDb() {
    if (upsert_) sqlite3_finalize(upsert_);
    if (remove_) sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteStore::tryOpen(std::string& error) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : "cannot open";
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    char* msg = nullptr;
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, &msg) != SQLITE_OK) {
        error = msg ? msg : "setup failed";
        sqlite3_free(msg);
        return false;
    }
    // quick_check reads every page: a torn or foreign file shows here, not later mid-game.
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    bool healthy =
        sqlite3_step(check) == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (!healthy) {
        error = "integrity check failed";
        return false;
    }
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &read, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    values_.clear();
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
        if (k) values_[k] = static_cast<std::int32_t>(sqlite3_column_int64(read, 1));
    }
    sqlite3_finalize(read);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &remove_, nullptr) !=
            SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool SqliteStore::open() {
    std::error_code ec;
    const auto dir = std::filesystem::path(path_).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::string error;
    if (tryOpen(error)) return true;
    closeDb();
    values_.clear();
    if (!std::filesystem::exists(path_, ec)) {
        // Nothing to move aside: the folder itself is the trouble.
        log::errorf("saved data '{}' cannot be created ({}); progress will not be kept", path_,
                    error);
        return false;
    }
    // Move the damaged file (and its journal) aside, keeping it for whoever wants to look.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path_ + ".damaged-" + stamp;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n)
        aside = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        // Never delete it, and never write over it either.
        log::errorf(
            "saved data '{}' could not be read ({}) nor moved aside ({}); progress will "
            "not be kept",
            path_, error, ec.message());
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code sec;
        if (std::filesystem::exists(path_ + suffix, sec))
            std::filesystem::rename(path_ + suffix, aside + suffix, sec);
    }
    movedAside_ = aside;
    log::errorf("saved data '{}' could not be read ({}); moved it to '{}' and starting afresh",
                path_, error, aside);
    std::string again;
    if (tryOpen(again)) return true;
    log::errorf("saved data '{}' cannot be created ({}); progress will not be kept", path_, again);
    closeDb();
    return false;
}

void SqliteStore::write(std::vector<Change> changes) {
    if (!db_) return;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(changes));
    }
    wake_.notify_one();
}

void SqliteStore::flush() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return (queue_.empty() && !busy_) || !writer_.joinable(); });
}

void SqliteStore::apply(const std::vector<Change>& batch) {
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    for (const Change& c : batch) {
        sqlite3_stmt* s = c.erased ? remove_ : upsert_;
        sqlite3_bind_text(s, 1, c.key.c_str(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
        if (!c.erased) sqlite3_bind_int64(s, 2, c.value);
        if (sqlite3_step(s) != SQLITE_DONE)
            log::errorf("saving '{}' failed: {}", c.key, sqlite3_errmsg(db_));
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        log::errorf("saving failed: {}", sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteStore::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty() && stopping_) break;
        // Later batches overwrite earlier ones key by key: merge into one transaction.
        std::vector<std::vector<Change>> work;
        work.swap(queue_);
        busy_ = true;
        lock.unlock();
        std::map<std::string, Change> merged;
        for (auto& b : work)
            for (auto& c : b) merged[c.key] = c;
        std::vector<Change> batch;
        batch.reserve(merged.size());
        for (auto& [k, c] : merged) batch.push_back(std::move(c));
        apply(batch);
        lock.lock();
        busy_ = false;
        drained_.notify_all();
    }
    busy_ = false;
    drained_.notify_all();
}

}  // namespace qv
