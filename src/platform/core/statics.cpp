/*
 * Keeps a process-wide table of reset functions, keyed by slot address, which resetAll() runs
 * under one mutex.
 */
#include "platform/core/statics.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace qv {
namespace {
struct Slots {
    std::mutex mutex;
    std::unordered_map<const void*, std::function<void()>> resets;
};
// Built on first use, so registrations made during static initialisation find it ready.
Slots& slots() {
    static Slots s;
    return s;
}
}  // namespace

void StaticSlots::addReset(const void* slot, std::function<void()> reset) {
    std::lock_guard lock(slots().mutex);
    slots().resets[slot] = std::move(reset);  // registering twice keeps one entry
}

void StaticSlots::resetAll() {
    std::lock_guard lock(slots().mutex);
    // The mutex is held and not recursive: a reset must not call StaticSlots.
    for (auto& [slot, reset] : slots().resets) reset();
}

std::size_t StaticSlots::count() {
    std::lock_guard lock(slots().mutex);
    return slots().resets.size();
}

}  // namespace qv
