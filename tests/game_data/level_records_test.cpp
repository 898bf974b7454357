// The per-level records beside "SCORE" and "car", the medal times the course files give each
// level, and how both read on screen. The kill test writes records in a child process and
// kills it mid-write: what was on disk before stays whole.
#include "game_data/level_records.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "game_data/course_info.h"
#include "game_data/level_catalogue.h"
#include "game_data/saved_data.h"
#include "platform/core/assets.h"
#include "platform/core/kv_store.h"
#include "platform/storage/sqlite_store.h"

namespace qv {
namespace {

TEST(LevelRecords, FinishesKeepTheBestTimeAndStuntPointsAndCountEveryFinish) {
    struct Finish {
        std::int32_t ms, stunt;
        bool newRecord;  // expected
        std::int32_t bestMs, bestStunt, finishes;
    };
    // A first finish has nothing to beat; only a quicker time is a new record, and the best
    // stunt points are kept apart from the best time.
    const Finish finishes[] = {
        {90000, 4000, false, 90000, 4000, 1},
        {91000, 5000, false, 90000, 5000, 2},
        {88500, 3000, true, 88500, 5000, 3},
        {88500, 3000, false, 88500, 5000, 4},
        {88480, 0, true, 88480, 5000, 5},
    };
    MemoryStore store;
    store.setInt(keys::kScore, 12000);
    store.setInt(keys::bestTime(4), 70000);
    for (const Finish& f : finishes) {
        const FinishOutcome o = recordFinish(store, 3, f.ms, f.stunt);
        EXPECT_EQ(o.newRecord, f.newRecord) << f.ms;
        const LevelRecord r = readLevelRecord(store, 3);
        EXPECT_EQ(r.bestTimeMs, f.bestMs) << f.ms;
        EXPECT_EQ(r.bestStunt, f.bestStunt) << f.ms;
        EXPECT_EQ(r.finishes, f.finishes) << f.ms;
        EXPECT_EQ(o.after.bestTimeMs, r.bestTimeMs);
    }
    EXPECT_EQ(store.getInt(keys::kScore), 12000) << "records never touch the total score";
    EXPECT_EQ(readLevelRecord(store, 4).bestTimeMs, 70000) << "nor another level's record";
}

TEST(LevelRecords, KeysSitBesideScoreAndCarAndValuesFromElsewhereAreSane) {
    EXPECT_EQ(keys::bestTime(3), "best_time_3");
    EXPECT_EQ(keys::bestStunt(12), "best_stunt_12");
    EXPECT_EQ(keys::finishes(20), "finishes_20");
    MemoryStore store;
    EXPECT_FALSE(readLevelRecord(store, 5).finished()) << "a fresh store has no records";
    // Another program wrote nonsense: it reads as no record, and a finish replaces it.
    store.setInt(keys::bestTime(5), -40);
    store.setInt(keys::finishes(5), std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(readLevelRecord(store, 5).finished());
    const FinishOutcome o = recordFinish(store, 5, 95000, 10);
    EXPECT_FALSE(o.newRecord);
    EXPECT_EQ(readLevelRecord(store, 5).bestTimeMs, 95000);
    EXPECT_EQ(readLevelRecord(store, 5).finishes, 1);
}

TEST(LevelRecords, AFinishIsOneTransaction) {
    MemoryStore store;
    recordFinish(store, 7, 100000, 900);
    EXPECT_EQ(store.dirtyCount(), 3u);
    store.commit();
    EXPECT_EQ(store.transactions(), 1);
}

TEST(LevelRecords, RaceTimesReadAsMinutesSecondsAndHundredths) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0:00.00"},       {9, "0:00.00"},        {1234, "0:01.23"},
        {59999, "0:59.99"},   {60000, "1:00.00"},    {84000, "1:24.00"},
        {605070, "10:05.07"}, {-5, "0:00.00"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(formatRaceTime(ms), text) << ms;
}

TEST(Medals, ATimeEarnsTheBestMedalItIsWithin) {
    const MedalTimes t{80000, 86000, 95000};
    const std::pair<std::int32_t, Medal> cases[] = {
        {1, Medal::Gold},       {80000, Medal::Gold},   {80001, Medal::Silver},
        {86000, Medal::Silver}, {86020, Medal::Bronze}, {95000, Medal::Bronze},
        {95020, Medal::None},   {0, Medal::None},
    };
    for (const auto& [ms, medal] : cases) EXPECT_EQ(medalFor(ms, t), medal) << ms;
    EXPECT_EQ(medalFor(50000, std::nullopt), Medal::None) << "a course without medal times";
    EXPECT_STREQ(medalName(Medal::Gold), "GOLD");
    EXPECT_STREQ(medalName(Medal::None), "");
}

TEST(CourseInfo, EveryLevelHasItsCourseNamePictureAndRisingMedalTimes) {
    Assets::setRoot(QV_SOURCE_ASSETS);
    forgetCourseInfo();
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
        const CourseInfo* c = courseInfo(level);
        ASSERT_NE(c, nullptr) << level;
        EXPECT_FALSE(c->name.empty()) << level;
        EXPECT_TRUE(std::filesystem::exists(std::string(QV_SOURCE_ASSETS) + "/" + c->overview))
            << level << ": " << c->overview;
        ASSERT_TRUE(c->medals) << "level " << level << " has no medal times";
        EXPECT_LT(c->medals->goldMs, c->medals->silverMs) << level;
        EXPECT_LT(c->medals->silverMs, c->medals->bronzeMs) << level;
    }
    EXPECT_EQ(courseInfo(3)->name, "Downtown Dash");
    EXPECT_EQ(courseInfo(3)->file, "course3");
    EXPECT_EQ(courseInfo(12)->file, "course3") << "level 12 plays Downtown Dash again";
    EXPECT_EQ(courseInfo(12)->dataHash, courseInfo(3)->dataHash) << "on the same data";
    EXPECT_NE(courseInfo(3)->dataHash, courseInfo(4)->dataHash);
    EXPECT_EQ(courseInfo(0), nullptr);
    EXPECT_EQ(courseInfo(21), nullptr);
}

class RecordKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(QV_BUILD_DIR) / "records" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        db = (dir / "save.db").string();
    }
    std::filesystem::path dir;
    std::string db;
};

// Child: finishes of level 3 in a loop, each a little quicker, each committed as the game
// commits a frame, acknowledging every round once it is on disk, until killed.
[[noreturn]] void finishLoop(const std::string& db, int ackFd) {
    SqliteStore store(db);
    for (std::int32_t i = 1; i < 1000000; ++i) {
        recordFinish(store, 3, 200000 - i, i);
        store.commit();
        store.flush();
        if (write(ackFd, &i, sizeof i) != sizeof i) _exit(3);
    }
    _exit(0);
}

TEST_F(RecordKillTest, AKillDuringARecordWriteLosesAtMostThatRecord) {
    {
        SqliteStore before(db);
        ASSERT_TRUE(before.ok());
        before.setInt(keys::kScore, 25000);
        before.setInt(keys::kCar, 4);
        recordFinish(before, 1, 81000, 700);
        recordFinish(before, 2, 93000, 800);
        before.commit();
        before.flush();
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        finishLoop(db, fds[1]);
    }
    close(fds[1]);
    std::int32_t acked = 0, v = 0;
    while (acked < 200 && read(fds[0], &v, sizeof v) == sizeof v) acked = v;
    ASSERT_EQ(kill(child, SIGKILL), 0);  // in the middle of the next finish's write
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    while (read(fds[0], &v, sizeof v) == sizeof v) acked = v;
    close(fds[0]);
    ASSERT_GE(acked, 200);

    SqliteStore after(db);
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after.movedAside().empty()) << "the file is whole: nothing was moved aside";
    EXPECT_EQ(after.getInt(keys::kScore), 25000);
    EXPECT_EQ(after.getInt(keys::kCar), 4);
    const LevelRecord one = readLevelRecord(after, 1), two = readLevelRecord(after, 2);
    EXPECT_EQ(one.bestTimeMs, 81000);
    EXPECT_EQ(one.finishes, 1);
    EXPECT_EQ(two.bestTimeMs, 93000);
    EXPECT_EQ(two.bestStunt, 800);
    // Level 3 holds one whole finish, the last acknowledged or the one being written: its
    // three values belong to the same round.
    const LevelRecord three = readLevelRecord(after, 3);
    EXPECT_GE(three.finishes, acked);
    EXPECT_LE(three.finishes, acked + 1);
    EXPECT_EQ(three.bestTimeMs, 200000 - three.finishes);
    EXPECT_EQ(three.bestStunt, three.finishes);
}

}  // namespace
}  // namespace qv
