// The saved store under trouble that is not damage: a file locked by another program, a full
// disk, a file the game may not read or write, values another program wrote outside 32 bits, and
// a second copy of the game on the same folder. None of these may move the file aside or lose a
// value that was committed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include "platform/core/log.h"
#include "platform/storage/data_folder_lock.h"
#include "platform/storage/sqlite_store.h"
#include "store_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class StoreTroubleTest : public test::StoreFolderTest {
protected:
    StoreTroubleTest() : StoreFolderTest("test-store-trouble") {}

    // A saved game the way the game leaves it: 13000 points, car 2.
    void saveAGame() {
        SqliteStore store(db);
        ASSERT_TRUE(store.ok());
        store.setInt("SCORE", 13000);
        store.setInt("car", 2);
        store.commit();
    }
    // Nothing beside the store's own files: in particular no save.db.damaged-*.
    std::vector<std::string> movedFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find("damaged") != std::string::npos)
                out.push_back(e.path().filename().string());
        return out;
    }
    // Log lines that contain `text`.
    int said(const std::string& text) const {
        int n = 0;
        for (const LogLine& l : sink->lines()) n += l.text.find(text) != std::string::npos;
        return n;
    }
    static void waitFor(pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
    }
};

// How another program may hold the file: a plain whole-file write lock (a backup tool, an
// editor), or SQLite's own exclusive locking mode with a write transaction open.
enum class LockKind { WholeFile, SqliteExclusive };

// Child: locks the file, says so on the pipe, holds it for `seconds`, then exits (which lets go).
[[noreturn]] void holdLock(const std::string& db, LockKind kind, double seconds, int readyFd) {
    if (kind == LockKind::WholeFile) {
        const int fd = ::open(db.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;  // l_len 0: the whole file, SQLite's lock bytes included
        if (fd < 0 || fcntl(fd, F_SETLK, &fl) != 0) _exit(2);
    } else {
        sqlite3* h = nullptr;
        if (sqlite3_open(db.c_str(), &h) != SQLITE_OK ||
            sqlite3_exec(h,
                         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                         "UPDATE kv SET value = value WHERE key = 'car';",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(2);
    }
    const char ready = 1;
    if (write(readyFd, &ready, 1) != 1) _exit(3);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    _exit(0);  // no COMMIT: the other program's transaction simply ends
}

pid_t startLockHolder(const std::string& db, LockKind kind, double seconds) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        holdLock(db, kind, seconds, fds[1]);
    }
    close(fds[1]);
    char ready = 0;
    const bool locked = read(fds[0], &ready, 1) == 1;
    close(fds[0]);
    return locked ? child : -1;
}

TEST_F(StoreTroubleTest, AFileLockedWhileTheGameStartsIsWaitedForAndNeverMoved) {
    const struct {
        const char* name;
        LockKind kind;
    } cases[] = {{"whole-file lock", LockKind::WholeFile},
                 {"SQLite exclusive transaction", LockKind::SqliteExclusive}};
    for (const auto& k : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        saveAGame();
        sink->clear();
        const pid_t holder = startLockHolder(db, k.kind, 3.0);
        ASSERT_GT(holder, 0) << k.name;
        const auto started = Clock::now();
        {
            SqliteStore store(db);  // waits up to 5 s for the 3 s lock
            EXPECT_TRUE(store.ok()) << k.name;
            EXPECT_TRUE(store.movedAside().empty()) << k.name;
            EXPECT_EQ(store.getInt("SCORE"), 13000) << k.name;
            EXPECT_EQ(store.getInt("car"), 2) << k.name;
            store.setInt("SCORE", 18000);
            store.commit();
            store.flush();  // the lock may still be held here: the write waits or is retried
        }
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        EXPECT_LT(took, 10.0) << k.name << ": the wait is bounded";
        waitFor(holder);
        EXPECT_TRUE(movedFiles().empty()) << k.name << ": " << movedFiles().front();
        EXPECT_TRUE((said("locked by another program") > 0)) << k.name << ": said so";
        SqliteStore after(db);
        EXPECT_TRUE(after.ok()) << k.name;
        EXPECT_EQ(after.getInt("SCORE"), 18000) << k.name << ": the game's write landed";
        EXPECT_EQ(after.getInt("car"), 2) << k.name;
    }
}

TEST_F(StoreTroubleTest, AFileLockedLongerThanTheWaitRunsInMemoryWithoutTouchingIt) {
    saveAGame();
    const pid_t holder = startLockHolder(db, LockKind::WholeFile, 3.0);
    ASSERT_GT(holder, 0);
    {
        SqliteStore store(db, 0.5);
        EXPECT_FALSE(store.saving());
        EXPECT_EQ(store.mode(), SqliteStore::Mode::Memory);
        EXPECT_TRUE(store.movedAside().empty());
        store.setInt("SCORE", 5000);  // a finish on an empty store: must not reach the file
        store.commit();
        store.flush();
        EXPECT_EQ(store.getInt("SCORE"), 5000) << "the run itself goes on in memory";
    }
    EXPECT_EQ(said("still locked by another program"), 1) << "said once";
    waitFor(holder);
    EXPECT_TRUE(movedFiles().empty());
    SqliteStore after(db);
    EXPECT_EQ(after.getInt("SCORE"), 13000) << "nothing lost once the lock is gone";
    EXPECT_EQ(after.getInt("car"), 2);
}

// Runs `body` in a child that is not root (root reads every file whatever its mode) and hands
// back what it wrote on the pipe.
std::string asOrdinaryUser(const fs::path& dir, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (geteuid() == 0) {
            const uid_t nobody = 65534;
            for (const auto& e : fs::recursive_directory_iterator(dir))
                if (lchown(e.path().c_str(), nobody, nobody) != 0) _exit(2);
            if (chown(dir.c_str(), nobody, nobody) != 0 || setgid(nobody) != 0 ||
                setuid(nobody) != 0)
                _exit(2);
        }
        const std::string out = body();
        if (write(fds[1], out.data(), out.size()) < 0) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return out;
}

TEST_F(StoreTroubleTest, AFileTheGameMayNotReadOrWriteIsNeverMoved) {
    const struct {
        const char* name;
        fs::perms mode;
        const char* expected;  // mode, score seen, moved aside or not
    } cases[] = {
        {"no permission at all", fs::perms::none, "memory 0 kept"},
        {"read-only file", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
         "readonly 13000 kept"},
    };
    for (const auto& k : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        saveAGame();
        fs::permissions(db, k.mode);
        const std::string seen = asOrdinaryUser(dir, [this] {
            SqliteStore store(db);
            store.setInt("SCORE", store.getInt("SCORE") + 5000);
            store.commit();
            store.flush();
            const char* mode = store.mode() == SqliteStore::Mode::Saving     ? "saving"
                               : store.mode() == SqliteStore::Mode::ReadOnly ? "readonly"
                                                                             : "memory";
            return std::string(mode) + " " + std::to_string(store.getInt("SCORE") - 5000) + " " +
                   (store.movedAside().empty() ? "kept" : "moved");
        });
        EXPECT_EQ(seen, k.expected) << k.name;
        EXPECT_TRUE(movedFiles().empty()) << k.name;
        fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
        SqliteStore after(db);
        EXPECT_EQ(after.getInt("SCORE"), 13000) << k.name << ": nothing written, nothing lost";
    }
}

TEST_F(StoreTroubleTest, AFolderWhereTheFileShouldBeIsNotMovedAside) {
    fs::create_directories(db);
    {
        SqliteStore store(db);
        EXPECT_FALSE(store.saving());
        EXPECT_TRUE(store.movedAside().empty());
        store.setInt("SCORE", 5000);
        store.commit();
        store.flush();
    }
    EXPECT_TRUE(fs::is_directory(db));
    EXPECT_TRUE(movedFiles().empty());
}

// Child: opens the saved game, fills the disk (a file-size limit of 0: every write that would
// grow a file fails), commits, and reports what the store held back; with `spaceComesBack` the
// limit is lifted again and the child waits for the retry.
[[noreturn]] void playOnAFullDisk(const std::string& db, bool spaceComesBack, int outFd) {
    signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    std::ostringstream out;
    {
        SqliteStore store(db);
        store.setRetryInterval(0.05);
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        const rlim_t room = lim.rlim_cur;
        lim.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &lim);
        store.setInt("SCORE", 14000);
        store.setInt("car", 4);
        store.commit();
        store.flush();
        out << "full:" << store.pendingWrites();
        store.setInt("car", 5);  // a later commit over a pending one: the later value wins
        store.commit();
        store.flush();
        out << "," << store.pendingWrites();
        if (spaceComesBack) {
            lim.rlim_cur = room;
            setrlimit(RLIMIT_FSIZE, &lim);
            for (int i = 0; i < 200 && store.pendingWrites() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            out << " back:" << store.pendingWrites();
        }
    }
    const std::string s = out.str();
    if (write(outFd, s.data(), s.size()) < 0) _exit(3);
    _exit(0);
}

TEST_F(StoreTroubleTest, AFullDiskLosesNothingAndThePendingWriteLandsWhenSpaceIsBack) {
    const struct {
        const char* name;
        bool spaceComesBack;
        const char* report;
        std::int32_t score, car;
    } cases[] = {
        {"space comes back", true, "full:2,2 back:0", 14000, 5},
        {"still full when the game ends", false, "full:2,2", 13000, 2},
    };
    for (const auto& k : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        saveAGame();
        sink->clear();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            playOnAFullDisk(db, k.spaceComesBack, fds[1]);
        }
        close(fds[1]);
        std::string report;
        char buf[128];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
        close(fds[0]);
        waitFor(child);
        EXPECT_EQ(report, k.report) << k.name;
        EXPECT_EQ(said("progress cannot be saved"), 0) << "the child's log, not ours";
        EXPECT_TRUE(movedFiles().empty()) << k.name;
        SqliteStore after(db);
        EXPECT_TRUE(after.ok()) << k.name << ": the file is healthy";
        EXPECT_EQ(after.getInt("SCORE"), k.score) << k.name;
        EXPECT_EQ(after.getInt("car"), k.car) << k.name;
    }
}

TEST_F(StoreTroubleTest, AFailedWriteIsSaidOnceAndItsRecoveryToo) {
    saveAGame();
    // A write lock taken by another connection for longer than the writer's busy wait: the
    // batch fails, stays pending and lands after the lock goes.
    SqliteStore store(db);
    store.setRetryInterval(0.05);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.setInt("SCORE", 14000);
    store.commit();
    store.flush();
    EXPECT_EQ(store.pendingWrites(), 1u);
    store.flush();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    for (int i = 0; i < 500 && store.pendingWrites() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(store.pendingWrites(), 0u);
    EXPECT_EQ(said("progress cannot be saved"), 1);
    EXPECT_EQ(said("progress is being saved again"), 1);
    SqliteStore reader(db);
    EXPECT_EQ(reader.getInt("SCORE"), 14000);
}

TEST_F(StoreTroubleTest, AValueOutside32BitsReadsAsTheNearestOne) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* key;
        const char* stored;  // an SQL literal, as another program might have written it
        std::int32_t read;
    } cases[] = {
        {"fits", "12345", 12345},
        {"negative", "-5", -5},
        {"just above", "2147483648", kMax},
        {"just below", "-2147483649", kMin},
        {"2^40", "1099511627776", kMax},
        {"int64 max", "9223372036854775807", kMax},
        {"int64 min", "-9223372036854775808", kMin},
        {"huge real", "1e20", kMax},
        {"text", "'99999999999'", kMax},
    };
    saveAGame();
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    for (const auto& k : cases) {
        const std::string sql =
            std::string("INSERT INTO kv(key, value) VALUES('") + k.key + "', " + k.stored + ")";
        ASSERT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(h);
    SqliteStore store(db);
    ASSERT_TRUE(store.ok());
    for (const auto& k : cases) EXPECT_EQ(store.getInt(k.key), k.read) << k.key;
}

TEST_F(StoreTroubleTest, OneCopyOfTheGameHoldsTheDataFolder) {
    {
        DataFolderLock first(dir.string());
        EXPECT_TRUE(first.acquired());
        DataFolderLock second(dir.string());
        EXPECT_FALSE(second.acquired()) << "a second copy, even in the same process";
        EXPECT_EQ(second.holder(), getpid());
    }
    DataFolderLock afterFirstEnds(dir.string());
    EXPECT_TRUE(afterFirstEnds.acquired());
}

TEST_F(StoreTroubleTest, ALockLeftByACopyThatDiedDoesNotBlockTheNext) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        DataFolderLock held(dir.string());
        const char ok = held.acquired() ? 1 : 0;
        if (write(fds[1], &ok, 1) != 1) _exit(3);
        pause();  // until killed
        _exit(0);
    }
    close(fds[1]);
    char ok = 0;
    ASSERT_EQ(read(fds[0], &ok, 1), 1);
    close(fds[0]);
    ASSERT_EQ(ok, 1);
    {
        DataFolderLock whileAlive(dir.string());
        EXPECT_FALSE(whileAlive.acquired());
        EXPECT_EQ(whileAlive.holder(), child);
    }
    kill(child, SIGKILL);
    waitFor(child);
    ASSERT_TRUE(fs::exists(dir / "quorvane.lock")) << "the dead copy's file is still there";
    DataFolderLock next(dir.string());
    EXPECT_TRUE(next.acquired());
}

}  // namespace
}  // namespace qv
