// The saved store: values in memory, committed at the end of the frame to SQLite by a writer
// thread; nothing committed is lost when the process dies; a damaged file is moved aside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/sqlite_store.h"
#include "store_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and empty database path; the name passed up is the folder under
// the build tree.
class StoreTest : public test::StoreFolderTest {
protected:
    StoreTest() : StoreFolderTest("test-store") {}
    // Opens a new SqliteStore on the path and hands its ownership to the new engine. The store
    // lives as long as that engine, so a test that reopens the same path must let the first engine
    // go beforehand.
    std::unique_ptr<Engine> engineOn(const std::string& path) {
        EngineConfig cfg;
        cfg.store = std::make_unique<SqliteStore>(path);
        return std::make_unique<Engine>(std::move(cfg));
    }
};

TEST_F(StoreTest, ValuesSurviveAnEngineRestart) {
    {
        // The inner block ends this engine before the second one opens the file, so the later
        // reads can only come from what reached the disk.
        auto engine = engineOn(db);
        EXPECT_EQ(engine->store().getInt("SCORE"), 0) << "absent reads as 0";
        engine->store().setInt("SCORE", 5000);
        engine->store().setInt("car", 3);
        engine->store().setInt("gone", 1);
        // Commits "gone" first, so that the delete below has to remove a stored value and not
        // merely cancel a pending one.
        engine->frame();
        engine->store().deleteKey("gone");
        // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
        // literal would not give an int.
        engine->store().setInt("SCORE", -2147483647 - 1);  // the whole 32-bit range
        engine->store().setInt("brief", 1);                // set and deleted in one frame
        engine->store().deleteKey("brief");
        engine->store().deleteKey("car");  // deleted and set again in one frame
        engine->store().setInt("car", 3);
        engine->frame();
        engine->store().setInt("late", 4);  // after the last frame: kept at shutdown
    }
    auto engine = engineOn(db);
    EXPECT_EQ(engine->store().getInt("SCORE"), -2147483647 - 1);
    EXPECT_EQ(engine->store().getInt("car"), 3);
    EXPECT_FALSE(engine->store().hasKey("gone"));
    EXPECT_FALSE(engine->store().hasKey("brief"));
    EXPECT_EQ(engine->store().getInt("late"), 4);
    // SCORE, car and late. The count would also catch a key left behind under a name the test does
    // not ask for.
    EXPECT_EQ(engine->store().values().size(), 3u);
}

TEST(MemoryStoreTest, OneCommitPerFrameAndNoneForUnchangedValues) {
    EngineConfig cfg;
    auto store = std::make_unique<MemoryStore>();
    // Taken before the move, since the engine owns the store afterwards. The pointer stays good
    // only while the engine lives.
    MemoryStore* mem = store.get();
    cfg.store = std::move(store);
    Engine engine(std::move(cfg));
    engine.store().setInt("a", 1);
    engine.store().setInt("b", 2);
    engine.store().setInt("a", 3);
    EXPECT_EQ(engine.store().getInt("a"), 3) << "reads hit memory at once";
    EXPECT_EQ(mem->transactions(), 0) << "nothing leaves before the end of the frame";
    engine.frame();
    EXPECT_EQ(mem->transactions(), 1) << "one transaction for the frame's changes";
    engine.store().setInt("a", 3);
    engine.store().setInt("b", 2);
    engine.frame();
    engine.frame();
    EXPECT_EQ(mem->transactions(), 1) << "writing the value already there costs nothing";
}

// Child: commit and flush in a loop, acknowledging each flushed round on the pipe, until killed.
[[noreturn]] void writeLoop(const std::string& db, int ackFd) {
    // Opened here, in the child, because threads do not carry over a fork: a store opened by the
    // parent would arrive without its writer thread.
    SqliteStore store(db);
    for (std::int32_t i = 1; i < 1000000; ++i) {
        store.setInt("round", i);
        // Ten slots are rewritten in turn: round 27 writes slot7 = 27, and round 37 overwrites it.
        store.setInt("slot" + std::to_string(i % 10), i);
        store.commit();
        // Must come before the write to the pipe. An acknowledgement sent earlier would promise a
        // round that might not be on disk yet.
        store.flush();
        // _exit skips the destructors and exit handlers that the child inherited from the test
        // process.
        if (write(ackFd, &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(0);
}

TEST_F(StoreTest, NothingFlushedIsLostWhenTheProcessIsKilled) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        writeLoop(db, fds[1]);
    }
    // The parent has to drop its own copy of the write end, or the draining loop below would never
    // see end of file and would block.
    close(fds[1]);
    std::int32_t acked = 0, v = 0;
    while (acked < 300 && read(fds[0], &v, sizeof v) == sizeof v) acked = v;
    ASSERT_EQ(kill(child, SIGKILL), 0);  // mid-loop: the next round is being written
    int status = 0;
    // Waits until the child is really gone, so that it no longer holds the database when the
    // parent opens it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Rounds acknowledged after the 300th may still sit in the pipe: take them too.
    while (read(fds[0], &v, sizeof v) == sizeof v) acked = v;
    close(fds[0]);
    ASSERT_GE(acked, 300);

    SqliteStore store(db);
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(store.movedAside().empty()) << "a killed writer leaves a healthy file";
    // At least, not equal: the child may have flushed one more round and been killed before
    // acknowledging it.
    EXPECT_GE(store.getInt("round"), acked);
    for (int slot = 0; slot < 10; ++slot) {
        // The last round up to acked that wrote this slot. With acked = 304, slot 7 gives 304 - 7
        // = 297 and slot 4 gives 304 - 0 = 304.
        const int lastAckedWrite = acked - ((acked - slot) % 10 + 10) % 10;
        EXPECT_GE(store.getInt("slot" + std::to_string(slot)), lastAckedWrite) << slot;
    }
}

struct DamagedCase {
    const char* name;
    std::string contents;
};

TEST_F(StoreTest, ADamagedFileIsMovedAsideAndTheGameStartsAfresh) {
    // The length is given so that the closing zero byte is kept: 15 characters and the zero make
    // 16. Without it the string would stop at the zero.
    std::string sqliteHeaderThenJunk("SQLite format 3\0", 16);
    sqliteHeaderThenJunk += std::string(4096, '\x5a');
    const DamagedCase cases[] = {
        {"text", "this is not a database, it is a shopping list\n"},
        {"sqlite header, junk pages", sqliteHeaderThenJunk},
    };
    for (const DamagedCase& k : cases) {
        // Clears away the database and the moved file of the case before, so neither can be
        // mistaken for this one's.
        fs::remove_all(dir);
        fs::create_directories(dir);
        { std::ofstream(db, std::ios::binary) << k.contents; }
        sink->clear();
        {
            SqliteStore store(db);
            ASSERT_TRUE(store.ok()) << k.name;
            ASSERT_FALSE(store.movedAside().empty()) << k.name;
            EXPECT_TRUE(store.values().empty()) << k.name;
            std::ifstream aside(store.movedAside(), std::ios::binary);
            const std::string kept((std::istreambuf_iterator<char>(aside)), {});
            EXPECT_EQ(kept, k.contents) << k.name << ": moved, never deleted or changed";
            const auto lines = sink->lines();
            ASSERT_FALSE(lines.empty()) << k.name;
            EXPECT_NE(lines[0].text.find("moved it to '" + store.movedAside() + "'"),
                      std::string::npos)
                << lines[0].text;
            store.setInt("SCORE", 1000);
            // No flush here: leaving the block destroys the store, which must still write the
            // commit for the reopened one to read 1000.
            store.commit();
        }
        SqliteStore again(db);
        EXPECT_EQ(again.getInt("SCORE"), 1000) << k.name << ": the fresh file works";
        EXPECT_TRUE(again.movedAside().empty()) << k.name;
    }
}

TEST_F(StoreTest, AnUncreatableFileKeepsTheGameRunningInMemory) {
    { std::ofstream(dir / "file") << "x"; }
    // A regular file stands where the parent folder should be, so the database cannot be created
    // whatever the permissions.
    SqliteStore store((dir / "file" / "save.db").string());  // a folder that is a file
    EXPECT_FALSE(store.ok());
    EXPECT_TRUE(store.movedAside().empty()) << "nothing was there to move";
    store.setInt("SCORE", 7);
    store.commit();
    // With no database behind it, flush must still return and not wait for a write that cannot
    // happen.
    store.flush();
    EXPECT_EQ(store.getInt("SCORE"), 7);
    EXPECT_TRUE(fs::exists(dir / "file"));
}

}  // namespace
}  // namespace qv
