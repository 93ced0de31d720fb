/*
 * Session history stored as a deque plus a current index. push drops the forward entries and trims
 * the front beyond capacity. Lookups return null or nullopt instead of indexing outside the list.
 */
#include "platform/web/BackForwardList.h"

namespace platform {

const HistoryEntry* BackForwardList::current() const { return entries_.empty() ? nullptr : &entries_[index_]; }

std::optional<std::size_t> BackForwardList::indexAt(int offset) const {
    if (entries_.empty())
        return std::nullopt;
    // The sum is computed in long long so a negative result stays negative: index 0 with offset -1
    // gives -1, which is rejected.
    auto target = static_cast<long long>(index_) + offset;
    if (target < 0 || target >= static_cast<long long>(entries_.size()))
        return std::nullopt;
    return static_cast<std::size_t>(target);
}

const HistoryEntry* BackForwardList::entryAt(int offset) const {
    auto index = indexAt(offset);
    return index ? &entries_[*index] : nullptr;
}

const HistoryEntry* BackForwardList::entryAtIndex(std::size_t index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

void BackForwardList::push(HistoryEntry entry) {
    if (!entries_.empty())
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index_) + 1, entries_.end());
    entries_.push_back(std::move(entry));
    // With capacity 100, the 101st entry evicts the oldest one, and the index settles on the last
    // slot, 99.
    if (entries_.size() > capacity)
        entries_.pop_front();
    index_ = entries_.size() - 1;
}

void BackForwardList::replaceCurrent(HistoryEntry entry) {
    if (entries_.empty()) {
        push(std::move(entry));
        return;
    }
    entries_[index_] = std::move(entry);
}

// The index moves without truncating, so the entries ahead of it are kept.
bool BackForwardList::goToIndex(std::size_t index, HistoryEntry entry) {
    if (index >= entries_.size())
        return false;
    index_ = index;
    entries_[index_] = std::move(entry);
    return true;
}

} // namespace platform
