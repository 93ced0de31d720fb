#pragma once
// platform::BackForwardList — a web view's session history: the documents
// visited, in order, and where the view stands among them. A new document
// drops the entries ahead of the current one; the oldest entries go beyond
// the capacity. Main thread; owned by its view.

#include "platform/net/URLRequest.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace platform {

struct HistoryEntry {
    URLRequest request;
    // The markup of a document loaded from text, to show it again.
    std::optional<std::string> html;
    // Entries of one document (that differ only by fragment) share it.
    std::uint64_t documentIdentifier = 0;
};

class BackForwardList {
public:
    static constexpr std::size_t capacity = 100;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const HistoryEntry* current() const;
    // The entry offset steps from the current one; none outside the list.
    const HistoryEntry* entryAt(int offset) const;
    std::optional<std::size_t> indexAt(int offset) const;
    const HistoryEntry* entryAtIndex(std::size_t index) const;

    bool canGoBack() const { return !entries_.empty() && index_ > 0; }
    bool canGoForward() const { return !entries_.empty() && index_ + 1 < entries_.size(); }

    void push(HistoryEntry entry);
    // Replaces the current entry (pushes when the list is empty).
    void replaceCurrent(HistoryEntry entry);
    // Makes the entry at index current and replaces it; false when index is out of range.
    bool goToIndex(std::size_t index, HistoryEntry entry);

private:
    std::deque<HistoryEntry> entries_;
    std::size_t index_ = 0;
};

} // namespace platform
