#pragma once
// platform::StorageArea — the items behind one Storage object of the page
// (localStorage or sessionStorage): texts by text key, within a quota.
//
// A persistent area reads its file once when opened; changes apply at once in
// memory and reach the file in one transaction on a later turn of the main run
// loop, or when the area closes (its last owner lets go) or is synchronized.
// Pages that open the same file while an area for it is open share that area,
// as the web engine shares one origin's storage between its views. A file that
// cannot be read or written is logged and the area keeps working in memory.
//
// Whoever copies the store files behind the engine's back (the local storage
// backup) first writes every open area's changes out (synchronizeAll), and
// after putting other files in their place makes the open areas read them
// again (reloadAll). The files are never held open between operations.
// Main thread.

#include "platform/web/LocalStorageDatabase.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StorageArea : public std::enable_shared_from_this<StorageArea> {
public:
    // Bytes of UTF-16 keys and values one area may hold.
    static constexpr std::size_t quota = 5 * 1024 * 1024;

    static std::shared_ptr<StorageArea> openPersistent(const std::string& databasePath);
    static std::shared_ptr<StorageArea> createInMemory();

    ~StorageArea();
    StorageArea(const StorageArea&) = delete;
    StorageArea& operator=(const StorageArea&) = delete;

    std::size_t length() const { return items_.size(); }
    // The key at index in the area's own order, which stays put while nothing changes.
    std::optional<std::u16string> key(std::size_t index) const;
    const std::u16string* getItem(std::u16string_view key) const;
    // False (and nothing changed) when the item would take the area over its quota.
    bool setItem(std::u16string_view key, std::u16string_view value);
    void removeItem(std::u16string_view key);
    void clear();
    std::vector<std::u16string> keys() const;

    // Writes pending changes to the file now.
    void synchronize();

    // synchronize() for every open persistent area.
    static void synchronizeAll();
    // Every open persistent area reads its file again, dropping changes not
    // yet written; for after the files were replaced on purpose.
    static void reloadAll();

private:
    StorageArea() = default;
    void scheduleWrite();
    void readDatabase();

    LocalStorageDatabase::Items items_;
    std::size_t usedBytes_ = 0;
    std::optional<LocalStorageDatabase> database_;
    LocalStorageDatabase::Changes pending_;
    bool writeScheduled_ = false;

    // key(index) walks from the last position asked for, so a loop over all keys is linear.
    mutable std::size_t cachedIndex_ = 0;
    mutable LocalStorageDatabase::Items::const_iterator cachedPosition_;
    mutable bool cacheValid_ = false;
};

} // namespace platform
