/*
 * Keeps integers in memory and passes only the changes to write. setInt and deleteKey mark a key
 * as dirty or erased, each clearing the other mark, and commit sends both kinds as one batch.
 */
#include "platform/core/kv_store.h"

namespace qv {

std::int32_t KeyValueStore::getInt(const std::string& key, std::int32_t fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void KeyValueStore::setInt(const std::string& key, std::int32_t value) {
    auto [it, inserted] = values_.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value) return;  // unchanged: no write at all
        it->second = value;
    } else if (!erased_.empty()) {
        erased_.erase(key);
    }
    dirty_.insert(&*it);
}

void KeyValueStore::deleteKey(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    // The dirty set points at map entries, so the pointer must go before the entry is erased.
    dirty_.erase(&*it);
    values_.erase(it);
    // Noted even for a key set since the last commit, which then goes out as an erasure alone.
    erased_.insert(key);
}

void KeyValueStore::commit() {
    if (dirty_.empty() && erased_.empty()) return;
    std::vector<Change> changes;
    changes.reserve(dirty_.size() + erased_.size());
    for (const auto* entry : dirty_) changes.push_back({entry->first, entry->second, false});
    for (const auto& key : erased_) changes.push_back({key, 0, true});
    dirty_.clear();
    erased_.clear();
    write(std::move(changes));
}

}  // namespace qv
