#pragma once
// What the saved store remembers of each level beside "SCORE" and "car": the best finish time,
// the best stunt points and how many times it was finished, under keys of their own per level
// ("best_time_3", "best_stunt_3", "finishes_3"). A finish writes all three in one frame, so the
// end-of-frame commit puts them on disk in one transaction: a crash keeps either the old record
// or the new one, never half of each. Times are whole milliseconds of race time.
#include <cstdint>
#include <string>

namespace qv {

class KeyValueStore;

namespace keys {
std::string bestTime(int level);
std::string bestStunt(int level);
std::string finishes(int level);
}  // namespace keys

struct LevelRecord {
    std::int32_t bestTimeMs = 0;  // 0 while the level was never finished
    std::int32_t bestStunt = 0;
    std::int32_t finishes = 0;
    bool finished() const { return finishes > 0 && bestTimeMs > 0; }
};

LevelRecord readLevelRecord(const KeyValueStore& store, int level);

struct FinishOutcome {
    LevelRecord before, after;
    // Beat an earlier best time; a first finish has nothing to beat and is no "new record".
    bool newRecord = false;
};

// Counts a finish of `level` in `timeMs` with `stunt` points and keeps the better values.
FinishOutcome recordFinish(KeyValueStore& store, int level, std::int32_t timeMs,
                           std::int32_t stunt);

// "1:31.24": minutes, then seconds with two decimals (hundredths truncated), always padded.
std::string formatRaceTime(std::int32_t ms);

}  // namespace qv
