/*
 * Adds points to the stored total with one read and one write.
 */
#include "game_data/saved_data.h"

#include <algorithm>
#include <limits>

#include "platform/core/kv_store.h"

namespace qv {

std::int32_t addToScore(KeyValueStore& store, std::int32_t points) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Summed in 64 bits so the clamp sees the true value: 2147483647 + 10 becomes 2147483647.
    const std::int64_t sum = std::int64_t{store.getInt(keys::kScore)} + points;
    const auto total = static_cast<std::int32_t>(std::clamp(sum, lo, hi));
    store.setInt(keys::kScore, total);
    return total;
}

}  // namespace qv
