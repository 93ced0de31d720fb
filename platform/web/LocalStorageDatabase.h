#pragma once
// platform::LocalStorageDatabase — one origin's local storage in the web
// engine's own file format, so that the local storage backup can copy the
// files and a WebKit-based backend reads the same data:
//
//     <store folder>/<origin identifier>.localstorage    ("file__0.localstorage")
//     CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE,
//                             value BLOB NOT NULL ON CONFLICT FAIL)
//
// Keys are text; values are UTF-16LE bytes. The store folder is the library's
// "Caches" folder from system version 5.1 on and "WebKit/LocalStorage" before.
//
// The file is opened for each read or write and closed after, so it may be
// copied over between operations (the backup restores files that way). A
// copier on another thread holds lockFiles() while it copies: reads and writes
// of every store wait for it, so no copy catches a transaction half done.
// Main thread, except lockFiles.

#include "platform/core/ErrorOr.h"
#include "platform/foundation/URL.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class LocalStorageDatabase {
public:
    using Items = std::map<std::u16string, std::u16string, std::less<>>;
    // Changes to apply in one transaction: everything removed first when
    // clearFirst, then each key set to its value or removed (none).
    struct Changes {
        bool clearFirst = false;
        std::map<std::u16string, std::optional<std::u16string>, std::less<>> items;
    };

    // The folder of the local storage files on a system of that version.
    static std::string directoryForSystemVersion(std::string_view systemVersion, std::string_view libraryPath);
    // "<scheme>_<host>_<port>" with port 0 for the scheme's default: "file__0",
    // "http_example.com_0", "https_example.com_8443". None for documents
    // without an origin of their own (about:blank, data:).
    static std::optional<std::string> originIdentifier(const URL& documentURL);
    // "<origin identifier>.localstorage".
    static std::optional<std::string> fileNameForOrigin(const URL& documentURL);

    // Held, no store is read or written. Any thread.
    static std::unique_lock<std::mutex> lockFiles();
    // A store file of an engine that keeps recent changes in a write-ahead
    // log beside it ("<file>-wal", as WebKit does): a copy of the file alone
    // would miss them.
    static bool hasWriteAheadLog(const std::string& path);
    // A consistent copy of such a store at destination (created or
    // replaced), the changes still in its log included, read through
    // SQLite's online backup while the engine may be writing.
    static ErrorOr<void> copySnapshot(const std::string& source, const std::string& destination);

    explicit LocalStorageDatabase(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // Every item; none when there is no file yet. A file that is not a store
    // is an error.
    ErrorOr<Items> readItems() const;
    // Creates the folder, the file and the table when needed.
    ErrorOr<void> write(const Changes& changes) const;

private:
    std::string path_;
};

} // namespace platform
