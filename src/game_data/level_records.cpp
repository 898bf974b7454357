/*
 * Reads and updates one level's saved record and prints race times. recordFinish starts from
 * readLevelRecord, so the old values it compares against are never negative, and it writes all
 * three keys back even when only the count changed.
 */
#include "game_data/level_records.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "platform/core/kv_store.h"

namespace qv {

namespace keys {
std::string bestTime(int level) {
    return fmt::format("best_time_{}", level);
}
std::string bestStunt(int level) {
    return fmt::format("best_stunt_{}", level);
}
std::string finishes(int level) {
    return fmt::format("finishes_{}", level);
}
}  // namespace keys

LevelRecord readLevelRecord(const KeyValueStore& store, int level) {
    LevelRecord r;
    // Values another program wrote below zero mean nothing here: read them as absent.
    r.bestTimeMs = std::max(0, store.getInt(keys::bestTime(level)));
    r.bestStunt = std::max(0, store.getInt(keys::bestStunt(level)));
    r.finishes = std::max(0, store.getInt(keys::finishes(level)));
    return r;
}

FinishOutcome recordFinish(KeyValueStore& store, int level, std::int32_t timeMs,
                           std::int32_t stunt) {
    FinishOutcome out;
    out.before = readLevelRecord(store, level);
    out.after = out.before;
    // A stored count with a time of 0 is not finished(), so the new time replaces it.
    const bool faster = !out.before.finished() || timeMs < out.before.bestTimeMs;
    out.newRecord = out.before.finished() && timeMs < out.before.bestTimeMs;
    // Zero stands for a level never finished, so a time of 0 or less is kept as 1 ms.
    if (faster) out.after.bestTimeMs = std::max<std::int32_t>(timeMs, 1);
    out.after.bestStunt = std::max(out.before.bestStunt, std::max(stunt, 0));
    // At the 32-bit maximum the count stays put instead of overflowing.
    if (out.before.finishes < std::numeric_limits<std::int32_t>::max()) ++out.after.finishes;
    store.setInt(keys::bestTime(level), out.after.bestTimeMs);
    store.setInt(keys::bestStunt(level), out.after.bestStunt);
    store.setInt(keys::finishes(level), out.after.finishes);
    return out;
}

std::string formatRaceTime(std::int32_t ms) {
    if (ms < 0) ms = 0;
    const int minutes = ms / 60000;
    const int rest = ms % 60000;
    // 61009 ms leaves a rest of 1009, so it prints as "1:01.00".
    return fmt::format("{}:{:02}.{:02}", minutes, rest / 1000, (rest % 1000) / 10);
}

}  // namespace qv
