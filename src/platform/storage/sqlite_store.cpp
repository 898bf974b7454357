/*
 * Keeps the saved integers in an SQLite table and writes changes from a background thread. The
 * constructor loads the table into values_ and settles mode_; the writer thread starts only in
 * Mode::Saving. From then on write() queues batches under mutex_, and writerLoop() merges them and
 * hands them to apply() as one transaction. The connection and its statements belong to the
 * constructing thread until the writer starts, then to the writer until the destructor has joined
 * it.
 */
#include "platform/storage/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "platform/core/damaged_copy.h"
#include "platform/core/log.h"

namespace qv {

namespace {

// SQLite's own verdict that the bytes are not a healthy database: the only reason to move a
// file aside. Everything else (locks, permissions, a full or read-only disk) says nothing about
// the file and passes.
bool damagedCode(int code) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}
bool busyCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL;
}

// A value outside 32 bits (written by another program, or by hand) reads as the nearest one.
std::int32_t clamped(sqlite3_int64 v) {
    // 3000000000 reads as 2147483647.
    return static_cast<std::int32_t>(std::clamp<sqlite3_int64>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

SqliteStore::SqliteStore(std::string path, double lockWait) : path_(std::move(path)) {
    openOrDegrade(lockWait);
    // Started last, once values_ is loaded and the statements are prepared, because the writer
    // uses the connection without a lock.
    if (mode_ == Mode::Saving) writer_ = std::thread([this] { writerLoop(); });
}

SqliteStore::~SqliteStore() {
    // Must run here: write() still resolves to this class, which it no longer would in the base
    // destructor.
    commit();  // what changed since the last frame; the writer drains it before it stops
    if (writer_.joinable()) {
        {
            // Set under the mutex so the writer cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        writer_.join();
    }
    // Only after the join, since the writer uses the statements until its last batch.
    closeDb();
}

// Statements go first, because sqlite3_close refuses a connection that still has some. The
// pointers are nulled, so calling it again does nothing.
void SqliteStore::closeDb() {
    if (upsert_) sqlite3_finalize(upsert_);
    if (remove_) sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteStore::readValues(std::string& error, int& code) {
    sqlite3_stmt* read = nullptr;
    code = sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &read, nullptr);
    if (code != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        code = sqlite3_extended_errcode(db_);
        return false;
    }
    // Replaces values_ as a whole: an error halfway through the rows empties it again, so a
    // partial load is not taken for the player's progress.
    values_.clear();
    while ((code = sqlite3_step(read)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
        if (k) values_[k] = clamped(sqlite3_column_int64(read, 1));
    }
    sqlite3_finalize(read);
    if (code != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        code = sqlite3_extended_errcode(db_);
        values_.clear();
        return false;
    }
    return true;
}

// One attempt at a connection ready for saving: open, set up, check, load, prepare. A failure at
// any step goes through `failed`, which leaves no connection and no values behind, so the caller
// can simply try again.
SqliteStore::Failure SqliteStore::tryOpen(std::string& error) {
    auto failed = [&](int code, const char* what) {
        // The text is copied before closeDb(), as sqlite3_errmsg points into memory of the
        // connection. A failed open usually still yields a handle, which has to be closed too.
        error = what ? what : (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        if (db_ && sqlite3_extended_errcode(db_) != SQLITE_OK) code = sqlite3_extended_errcode(db_);
        closeDb();
        values_.clear();
        return damagedCode(code) ? Failure::Damaged
               : busyCode(code)  ? Failure::Busy
                                 : Failure::Other;
    };
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failed(rc, nullptr);
    sqlite3_extended_result_codes(db_, 1);
    // A file opened read-only (write-protected) cannot be saved to: say so now, not at the
    // first finish.
    if (sqlite3_db_readonly(db_, "main") == 1) return failed(SQLITE_READONLY, "read-only file");
    // The waits for a lock are the caller's (bounded, at start-up) and the writer's.
    sqlite3_busy_timeout(db_, 200);
    char* msg = nullptr;
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";
    rc = sqlite3_exec(db_, setup, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and then released with sqlite3_free.
        std::string m = msg ? msg : "setup failed";
        sqlite3_free(msg);
        return failed(rc, m.c_str());
    }
    // quick_check reads every page: a torn or foreign file shows here, not later mid-game.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return failed(rc, nullptr);
    // A healthy database gives a single row, "ok"; otherwise the rows describe the problems.
    rc = sqlite3_step(check);
    const bool healthy =
        rc == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    // An error while stepping, such as a lock, keeps its own code, so it is not mistaken for a
    // damaged file.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc, nullptr);
    if (!healthy) return failed(SQLITE_CORRUPT, "integrity check failed");
    if (!readValues(error, rc)) {
        // `failed` assigns to `error`, so it gets the text from a copy and not from that same
        // string.
        const std::string e = error;
        return failed(rc, e.c_str());
    }
    // Prepared once and reused for every change; the upsert inserts a new key or overwrites the
    // value of an existing one.
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &remove_, nullptr) !=
            SQLITE_OK)
        return failed(SQLITE_ERROR, nullptr);
    // Writes happen on the writer thread: a lock held by another program is waited for there.
    sqlite3_busy_timeout(db_, 2000);
    return Failure::None;
}

// Loads the values and closes the file again; the run then works from memory. Without the CREATE
// flag a missing file is an error and is not made.
bool SqliteStore::readOnly(std::string& error) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : "cannot open";
        closeDb();
        return false;
    }
    sqlite3_busy_timeout(db_, 200);
    int code = 0;
    const bool read = readValues(error, code);
    closeDb();
    return read;
}

// Needs the connection closed, which a failed tryOpen() has seen to. On false the file is still in
// place and mode_ stays Memory.
bool SqliteStore::moveAside(const std::string& why) {
    std::error_code ec;
    const std::string aside = freeDamagedName(path_);
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        // Never delete it, and never write over it either.
        log::errorf(
            "saved data '{}' is damaged ({}) and could not be moved aside ({}); progress will "
            "not be kept",
            path_, why, ec.message());
        return false;
    }
    // SQLite finds these two by the database's name. A leftover log must not sit beside the fresh
    // file, and the moved copy may need it for its latest changes.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code sec;
        if (std::filesystem::exists(path_ + suffix, sec))
            std::filesystem::rename(path_ + suffix, aside + suffix, sec);
    }
    movedAside_ = aside;
    log::errorf("saved data '{}' could not be read ({}); moved it to '{}' and starting afresh",
                path_, why, aside);
    return true;
}

// Picks the mode for the whole run. mode_ starts as Memory, so each return that does not set it
// means an empty store that is not written.
void SqliteStore::openOrDegrade(double lockWait) {
    std::error_code ec;
    const auto dir = std::filesystem::path(path_).parent_path();
    // An error here is not checked, because the open that follows fails and reports it.
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::string error;
    // Another program holding the file gets a bounded while to let go.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, lockWait));
    Failure f;
    bool waited = false;
    // The attempt comes before the clock test, so even a lockWait of 0 tries once.
    while ((f = tryOpen(error)) == Failure::Busy && std::chrono::steady_clock::now() < until) {
        if (!waited) log::infof("saved data '{}' is locked by another program; waiting", path_);
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (f == Failure::None) {
        mode_ = Mode::Saving;
        if (waited) log::infof("saved data '{}' is free again", path_);
        return;
    }
    if (f == Failure::Damaged) {
        if (!moveAside(error)) return;
        std::string again;
        // The damaged file is out of the way, so this creates an empty database under the old
        // name.
        if (tryOpen(again) == Failure::None) {
            mode_ = Mode::Saving;
            return;
        }
        log::errorf("saved data '{}' cannot be created ({}); progress will not be kept", path_,
                    again);
        return;
    }
    // Intact as far as anyone knows: leave it where it is, and take what can be read.
    if (f == Failure::Busy) {
        log::errorf(
            "saved data '{}' is still locked by another program after {} s; playing on without "
            "saving progress this session",
            path_, lockWait);
        return;
    }
    std::string readError;
    // Reached for failures such as a write-protected file, which may still be readable.
    if (std::filesystem::exists(path_, ec) && readOnly(readError)) {
        mode_ = Mode::ReadOnly;
        log::errorf(
            "saved data '{}' cannot be written ({}); playing on from it without saving progress "
            "this session",
            path_, error);
        return;
    }
    log::errorf("saved data '{}' cannot be opened ({}); progress will not be kept", path_, error);
}

void SqliteStore::write(std::vector<Change> changes) {
    // In the other modes no writer would ever empty the queue.
    if (mode_ != Mode::Saving) return;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(changes));
    }
    wake_.notify_one();
}

void SqliteStore::flush() {
    std::unique_lock lock(mutex_);
    // A failed attempt ends the wait as well: its changes sit in retry_, not in queue_, and
    // pendingWrites() counts them. Without a writer thread it returns at once.
    drained_.wait(lock, [this] { return (queue_.empty() && !busy_) || !writer_.joinable(); });
}

std::size_t SqliteStore::pendingWrites() const {
    std::lock_guard lock(mutex_);
    // During an attempt retry_ has been emptied into the merged batch, so retrying_ stands in for
    // it. With 3 failed keys the sum is 0 + 3 while trying and 3 + 0 if that fails again.
    return retry_.size() + retrying_;
}

bool SqliteStore::apply(const std::vector<Change>& batch, std::string& error) {
    // One transaction: all of the batch lands, or none of it and it is tried again later.
    auto fail = [&] {
        // Read before the ROLLBACK, which would replace the message.
        error = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE takes the write lock up front, so a lock held elsewhere shows before any row is
    // touched and there is nothing to roll back.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    for (const Change& c : batch) {
        sqlite3_stmt* s = c.erased ? remove_ : upsert_;
        sqlite3_bind_text(s, 1, c.key.c_str(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
        if (!c.erased) sqlite3_bind_int64(s, 2, c.value);
        const int rc = sqlite3_step(s);
        // A statement has to be reset before it can be bound again for the next change.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE) return fail();
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    return true;
}

// Holds mutex_ except while apply() runs. Each pass sleeps until there is work, takes all of it,
// writes it, and puts it back into retry_ if that failed.
void SqliteStore::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // With failed writes waiting, the sleep ends at this time at the latest; a new batch or
        // the stop ends it sooner and takes the failed ones along.
        const auto retryAt =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(retryInterval_);
        const auto due = [this] { return stopping_ || !queue_.empty(); };
        if (retry_.empty())
            wake_.wait(lock, due);
        else
            wake_.wait_until(lock, retryAt, due);
        // Stopping alone does not end the loop: queued and failed changes get one more attempt
        // first.
        if (queue_.empty() && retry_.empty() && stopping_) break;
        // Failed writes first, then later batches over them key by key: one transaction.
        std::map<std::string, Change> merged;
        merged.swap(retry_);
        retrying_ = merged.size();  // still pending until this attempt lands
        // Batches are applied oldest first, so the newest change of a key wins: a failed 5, then
        // queued 7 and 9, become one write of 9. An erase replaces an earlier value in the same
        // way.
        for (auto& b : queue_)
            for (auto& c : b) merged[c.key] = std::move(c);
        queue_.clear();
        const bool last = stopping_;
        // Tells flush() that work is under way although the queue is already empty. The lock is
        // released for the disk write so that write() does not wait for it.
        busy_ = true;
        lock.unlock();
        std::vector<Change> batch;
        batch.reserve(merged.size());
        // Copied, not moved, because `merged` is needed again if the write fails.
        for (auto& [k, c] : merged) batch.push_back(c);
        std::string error;
        const bool written = apply(batch, error);
        lock.lock();
        retrying_ = 0;
        if (written) {
            if (failing_) log::infof("progress is being saved again to '{}'", path_);
            failing_ = false;
        } else {
            // Kept, under whatever was committed meanwhile.
            for (auto& [k, c] : merged) retry_.try_emplace(k, std::move(c));
            // Logged on the first failure only, not at every retry.
            if (!failing_)
                log::errorf("progress cannot be saved to '{}' ({}); trying again", path_, error);
            failing_ = true;
            if (last) {
                log::errorf("{} saved value(s) could not be written to '{}' before the end",
                            retry_.size(), path_);
                // Emptied so that the loop can end; otherwise a disk that stays full would keep
                // the destructor waiting in join().
                retry_.clear();
            }
        }
        busy_ = false;
        drained_.notify_all();
    }
    busy_ = false;
    drained_.notify_all();
}

}  // namespace qv
