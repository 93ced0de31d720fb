/*
 * Decides which side of a store/backup pair is newer by file modification dates.
 * file_isNewerThanFile treats a missing date as oldest; item_isNewerThanItem walks folders entry
 * by entry and uses the file test for each relative path.
 */
#include "trellis/TRLBackupInfo.h"

#include "platform/foundation/FileManager.h"

#include <optional>

namespace {

// Any attribute error, including a missing file, gives no date.
std::optional<platform::Date> modificationDate(const std::string& path) {
    auto attributes = platform::FileManager::defaultManager().attributesOfItemAtPath(path);
    if (attributes.isError())
        return std::nullopt;
    return attributes.value().modificationDate;
}

} // namespace

bool TRLBackupInfo::file_isNewerThanFile(const std::string& a, const std::string& b) {
    auto dateA = modificationDate(a);
    auto dateB = modificationDate(b);
    // For example, a dated and b missing gives true, both missing gives false, and a missing with
    // b dated gives false.
    if (!dateA && !dateB)
        return false;
    if (!dateB)
        return true;
    return dateA && *dateA > *dateB;
}

bool TRLBackupInfo::item_isNewerThanItem(const std::string& a, const std::string& b) {
    const auto& files = platform::FileManager::defaultManager();
    bool aIsFolder = false;
    bool bIsFolder = false;
    if (!files.fileExistsAtPath(a, &aIsFolder))
        return false;
    // A missing b leaves bIsFolder false, so a folder a is compared as a file with it, and undated
    // b makes a newer.
    files.fileExistsAtPath(b, &bIsFolder);
    if (!aIsFolder || !bIsFolder)
        return file_isNewerThanFile(a, b);
    // Only entries under a are checked, at any depth; entries that exist only under b never make a
    // newer.
    auto entries = files.subpathsOfDirectoryAtPath(a);
    if (entries.isError())
        return false;
    for (const auto& entry : entries.value()) {
        if (file_isNewerThanFile(a + "/" + entry, b + "/" + entry))
            return true;
    }
    return false;
}
