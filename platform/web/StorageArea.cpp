/*
 * Keeps a storage area's items in an ordered map, together with a running byte count that is
 * checked against the quota. Persistent areas are registered by file path in a static map of weak
 * pointers, so a second open of the same path returns the live area. Each mutation updates memory
 * at once and records a per-key change in pending_. scheduleWrite then queues one synchronize on
 * the main run loop, so that several changes within one turn are written together.
 */
#include "platform/web/StorageArea.h"

#include "platform/core/Log.h"
#include "platform/foundation/RunLoop.h"

#include <iterator>
#include <map>

namespace platform {

namespace {

// Counts two bytes per UTF-16 code unit of key and value. Key "ab" with value "xyz" counts 10.
std::size_t bytesOf(std::u16string_view key, std::u16string_view value) { return (key.size() + value.size()) * 2; }

// Holds only weak references, so the registry never keeps an area alive. Expired entries are
// removed by the area's destructor.
std::map<std::string, std::weak_ptr<StorageArea>>& openAreas() {
    static std::map<std::string, std::weak_ptr<StorageArea>> areas;
    return areas;
}

} // namespace

std::shared_ptr<StorageArea> StorageArea::openPersistent(const std::string& databasePath) {
    auto& areas = openAreas();
    if (auto found = areas.find(databasePath); found != areas.end()) {
        if (auto open = found->second.lock())
            return open;
    }
    // Created with new because the constructor is private.
    std::shared_ptr<StorageArea> area(new StorageArea());
    area->database_.emplace(databasePath);
    area->readDatabase();
    areas[databasePath] = area;
    return area;
}

// Drops everything held in memory, including unwritten changes and any queued write, before
// reading. A read error leaves the area empty.
void StorageArea::readDatabase() {
    items_.clear();
    usedBytes_ = 0;
    cacheValid_ = false;
    pending_ = {};
    writeScheduled_ = false;
    auto items = database_->readItems();
    if (items.isError())
        log("Failed to read local storage: %@", items.error().localizedDescription());
    else
        items_ = items.releaseValue();
    for (const auto& [key, value] : items_)
        usedBytes_ += bytesOf(key, value);
}

void StorageArea::synchronizeAll() {
    for (const auto& [path, weak] : openAreas()) {
        if (auto area = weak.lock())
            area->synchronize();
    }
}

void StorageArea::reloadAll() {
    for (const auto& [path, weak] : openAreas()) {
        if (auto area = weak.lock())
            area->readDatabase();
    }
}

std::shared_ptr<StorageArea> StorageArea::createInMemory() { return std::shared_ptr<StorageArea>(new StorageArea()); }

// Unwritten changes are written before the area goes. The registry entry is erased only when it
// has expired, so an entry for a newer area opened on the same path stays.
StorageArea::~StorageArea() {
    synchronize();
    if (database_) {
        auto& areas = openAreas();
        if (auto found = areas.find(database_->path()); found != areas.end() && found->second.expired())
            areas.erase(found);
    }
}

std::optional<std::u16string> StorageArea::key(std::size_t index) const {
    if (index >= items_.size())
        return std::nullopt;
    // The cached iterator can only move forward. Asking for an earlier index, or after any
    // insertion or removal, restarts it from the beginning. Calls for 0, 1, 2 in turn advance it
    // one step each.
    if (!cacheValid_ || index < cachedIndex_) {
        cachedIndex_ = 0;
        cachedPosition_ = items_.begin();
        cacheValid_ = true;
    }
    std::advance(cachedPosition_, index - cachedIndex_);
    cachedIndex_ = index;
    return cachedPosition_->first;
}

const std::u16string* StorageArea::getItem(std::u16string_view key) const {
    auto found = items_.find(key);
    return found == items_.end() ? nullptr : &found->second;
}

bool StorageArea::setItem(std::u16string_view key, std::u16string_view value) {
    auto found = items_.find(key);
    std::size_t freed = found == items_.end() ? 0 : bytesOf(key, found->second);
    std::size_t needed = bytesOf(key, value);
    // The replaced value's bytes count as freed. With 5 MiB already used, replacing a 10-byte item
    // with another 10-byte item still fits.
    if (usedBytes_ - freed + needed > quota)
        return false;
    // Setting the same value again succeeds without recording a change or scheduling a write.
    if (found != items_.end() && found->second == value)
        return true;
    usedBytes_ = usedBytes_ - freed + needed;
    if (found != items_.end()) {
        found->second.assign(value);
    } else {
        items_.emplace(std::u16string(key), std::u16string(value));
        // Only an insertion shifts positions. Replacing a value in place leaves the key cache
        // valid.
        cacheValid_ = false;
    }
    if (database_) {
        // Only the latest value per key is kept. removeItem records nullopt for the same key to
        // mean a deletion.
        pending_.items.insert_or_assign(std::u16string(key), std::u16string(value));
        scheduleWrite();
    }
    return true;
}

void StorageArea::removeItem(std::u16string_view key) {
    auto found = items_.find(key);
    if (found == items_.end())
        return;
    usedBytes_ -= bytesOf(key, found->second);
    items_.erase(found);
    cacheValid_ = false;
    if (database_) {
        pending_.items.insert_or_assign(std::u16string(key), std::nullopt);
        scheduleWrite();
    }
}

void StorageArea::clear() {
    if (items_.empty())
        return;
    items_.clear();
    usedBytes_ = 0;
    cacheValid_ = false;
    if (database_) {
        // Earlier per-key changes are redundant once the whole file is cleared first. Items set
        // after this are added to pending_ again.
        pending_.items.clear();
        pending_.clearFirst = true;
        scheduleWrite();
    }
}

std::vector<std::u16string> StorageArea::keys() const {
    std::vector<std::u16string> result;
    result.reserve(items_.size());
    for (const auto& entry : items_)
        result.push_back(entry.first);
    return result;
}

void StorageArea::synchronize() {
    writeScheduled_ = false;
    if (!database_ || (!pending_.clearFirst && pending_.items.empty()))
        return;
    // pending_ is emptied before writing, so a failed write is logged and its changes are not
    // tried again.
    LocalStorageDatabase::Changes changes = std::move(pending_);
    pending_ = {};
    if (auto written = database_->write(changes); written.isError())
        log("Failed to write local storage: %@", written.error().localizedDescription());
}

void StorageArea::scheduleWrite() {
    if (writeScheduled_)
        return;
    writeScheduled_ = true;
    // The queued call holds only a weak reference, so a destroyed area is skipped. The flag check
    // skips the write when synchronize has already run since the write was scheduled.
    RunLoop::main()->dispatchWeak(weak_from_this(), [](StorageArea& area) {
        if (area.writeScheduled_)
            area.synchronize();
    });
}

} // namespace platform
