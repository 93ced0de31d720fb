/*
 * Reads and writes one origin's key-value items in a SQLite file, opening a fresh connection for
 * each operation and closing it on return. readItems and write both hold one process-wide mutex,
 * the same one lockFiles hands out, so a copy taken under that lock never sees an operation half
 * done. Values are stored as UTF-16LE blobs, though text values are also read. write applies a
 * Changes batch in one immediate transaction and rolls back on the first failure, while
 * copySnapshot copies a live store through SQLite's online backup.
 */
#include "platform/web/LocalStorageDatabase.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/Format.h"
#include "platform/core/NumericCompare.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SQLiteHandles.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

constexpr std::string_view errorDomain = "TWLocalStorageErrorDomain";

// Function-local, so it exists before first use from any thread. One mutex covers every store
// path, so operations on different origins also wait for each other.
std::mutex& filesMutex() {
    static std::mutex mutex;
    return mutex;
}

using sqlite::Connection;
using sqlite::Statement;

// Uses the connection's last error message when there is a connection, and otherwise the generic
// text for code; the description reads "<path>: <message>".
Error sqliteError(sqlite3* connection, int code, std::string_view path) {
    std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    return Error::withDescription(std::string(errorDomain), code, std::string(path) + ": " + message);
}

ErrorOr<Connection> openConnection(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    int status = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Wrapped before the status check because sqlite3_open_v2 can return a handle even when it
    // fails, and the error message is read from that handle.
    Connection connection(raw);
    if (status != SQLITE_OK)
        return sqliteError(raw, status, path);
    // Another web view over the same origin may be writing for a moment.
    sqlite3_busy_timeout(raw, 2000);
    return connection;
}

ErrorOr<Statement> prepare(sqlite3* connection, std::string_view sql, std::string_view path) {
    sqlite3_stmt* raw = nullptr;
    // The explicit length means sql need not end in a NUL; only its first statement is compiled.
    int status = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    if (status != SQLITE_OK)
        return sqliteError(connection, status, path);
    return Statement(raw);
}

ErrorOr<void> execute(sqlite3* connection, const char* sql, std::string_view path) {
    int status = sqlite3_exec(connection, sql, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK)
        return sqliteError(connection, status, path);
    return {};
}

// Low byte first, whatever the host byte order: U+00E9 becomes the bytes E9 00.
std::string utf16LEBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::u16string fromUTF16LEBytes(const unsigned char* bytes, int size) {
    std::u16string text;
    text.reserve(size / 2);
    // An odd trailing byte is dropped, so five bytes give two units.
    for (int i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

// Text columns, which older stores used for values, come back in the database's encoding.
std::u16string columnText(sqlite3_stmt* statement, int column) {
    // Blobs, the current value format, are decoded as little-endian bytes. Text goes through
    // sqlite3_column_text16, and a NULL column gives an empty string.
    if (sqlite3_column_type(statement, column) == SQLITE_BLOB) {
        auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
        return fromUTF16LEBytes(bytes, sqlite3_column_bytes(statement, column));
    }
    auto* units = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
    if (!units)
        return {};
    return std::u16string(units, static_cast<std::size_t>(sqlite3_column_bytes16(statement, column)) / 2);
}

int bindKey(sqlite3_stmt* statement, int index, std::u16string_view key) {
    std::string bytes = utf16LEBytes(key);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since they die when this function returns.
    return sqlite3_bind_text64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF16LE);
}

} // namespace

std::string LocalStorageDatabase::directoryForSystemVersion(
    std::string_view systemVersion, std::string_view libraryPath) {
    std::string directory(libraryPath);
    if (!directory.empty() && directory.back() == '/')
        directory.pop_back();
    if (compareNumerically(systemVersion, "5.1") >= 0)
        return directory + "/Caches";
    return directory + "/WebKit/LocalStorage";
}

std::optional<std::string> LocalStorageDatabase::originIdentifier(const URL& documentURL) {
    std::string scheme = asciiLowercased(documentURL.scheme());
    if (scheme == "file")
        return std::string("file__0");
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    std::string host = asciiLowercased(documentURL.host());
    if (host.empty())
        return std::nullopt;
    // An IPv6 literal's colons would read as field separators.
    std::ranges::replace(host, ':', '_');
    int defaultPort = scheme == "https" ? 443 : 80;
    int port = documentURL.port().value_or(defaultPort);
    return scheme + "_" + host + "_" + std::to_string(port == defaultPort ? 0 : port);
}

std::optional<std::string> LocalStorageDatabase::fileNameForOrigin(const URL& documentURL) {
    auto identifier = originIdentifier(documentURL);
    if (!identifier)
        return std::nullopt;
    return *identifier + ".localstorage";
}

// Locks the same std::mutex as readItems and write, and that mutex is not recursive, so the thread
// holding it must not call them.
std::unique_lock<std::mutex> LocalStorageDatabase::lockFiles() { return std::unique_lock(filesMutex()); }

ErrorOr<LocalStorageDatabase::Items> LocalStorageDatabase::readItems() const {
    std::lock_guard guard(filesMutex());
    if (!FileManager::defaultManager().fileExistsAtPath(path_))
        return Items {};
    // Read-write when possible, so that a journal left by an interrupted write is rolled back.
    auto connection = openConnection(path_, SQLITE_OPEN_READWRITE);
    // Falls back to read-only, for example when the file cannot be opened for writing.
    if (connection.isError())
        connection = openConnection(path_, SQLITE_OPEN_READONLY);
    if (connection.isError())
        return connection.releaseError();
    auto statement = prepare(connection.value().get(), "SELECT key, value FROM ItemTable", path_);
    if (statement.isError())
        return statement.releaseError();
    Items items;
    int status;
    while ((status = sqlite3_step(statement.value().get())) == SQLITE_ROW)
        items.insert_or_assign(columnText(statement.value().get(), 0), columnText(statement.value().get(), 1));
    // The loop ends on any status other than a row; only DONE means every row was read.
    if (status != SQLITE_DONE)
        return sqliteError(connection.value().get(), status, path_);
    return items;
}

ErrorOr<void> LocalStorageDatabase::write(const Changes& changes) const {
    std::lock_guard guard(filesMutex());
    std::string directory = path_.substr(0, path_.find_last_of('/'));
    // An empty folder part, as for a file directly under the root, is not created.
    if (!directory.empty()) {
        if (auto created = FileManager::defaultManager().createDirectoryAtPath(directory, true); created.isError())
            return created.releaseError();
    }
    auto connection = openConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (connection.isError())
        return connection.releaseError();
    sqlite3* db = connection.value().get();
    // Created outside the transaction. The column constraints make an INSERT of an existing key
    // replace its row, and make a NULL value fail.
    if (auto created = execute(db,
            "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON "
            "CONFLICT "
            "FAIL)",
            path_);
        created.isError())
        return created;
    // IMMEDIATE takes the write lock at once, so a competing writer is met here, under the busy
    // timeout, rather than midway through the changes.
    if (auto began = execute(db, "BEGIN IMMEDIATE", path_); began.isError())
        return began;

    // Returns at the first failure with the transaction still open; the caller rolls it back.
    auto apply = [&]() -> ErrorOr<void> {
        if (changes.clearFirst) {
            if (auto cleared = execute(db, "DELETE FROM ItemTable", path_); cleared.isError())
                return cleared;
        }
        auto insert = prepare(db, "INSERT INTO ItemTable (key, value) VALUES (?, ?)", path_);
        if (insert.isError())
            return insert.releaseError();
        auto remove = prepare(db, "DELETE FROM ItemTable WHERE key = ?", path_);
        if (remove.isError())
            return remove.releaseError();
        for (const auto& [key, value] : changes.items) {
            sqlite3_stmt* statement = value ? insert.value().get() : remove.value().get();
            // Resets the previous run so the statement can step again. Earlier bindings stay until
            // rebound, and each item rebinds every parameter its statement uses.
            sqlite3_reset(statement);
            bindKey(statement, 1, key);
            if (value) {
                std::string bytes = utf16LEBytes(*value);
                // A zero-length blob bound from an empty buffer must still not be NULL.
                sqlite3_bind_blob64(statement, 2, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
            }
            if (int status = sqlite3_step(statement); status != SQLITE_DONE)
                return sqliteError(db, status, path_);
        }
        return {};
    };
    if (auto applied = apply(); applied.isError()) {
        (void)execute(db, "ROLLBACK", path_);
        return applied;
    }
    return execute(db, "COMMIT", path_);
}

bool LocalStorageDatabase::hasWriteAheadLog(const std::string& path) {
    // Only checks that "<path>-wal" exists, not its size or contents.
    return FileManager::defaultManager().fileExistsAtPath(path + "-wal");
}

// Takes no lock of its own. It opens the source read-only, creates or opens the destination, and
// copies every page in one backup step.
ErrorOr<void> LocalStorageDatabase::copySnapshot(const std::string& source, const std::string& destination) {
    auto failure = [&](sqlite3* connection, std::string_view what) {
        return Error::withDescription("TamberwhiskLocalStorageErrorDomain", 1,
            format("cannot copy %@ to %@: %@ (%@)", source, destination, what,
                std::string(connection ? sqlite3_errmsg(connection) : "out of memory")));
    };
    sqlite3* opened = nullptr;
    int status = sqlite3_open_v2(source.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    sqlite::Connection from(opened);
    if (status != SQLITE_OK)
        return failure(from.get(), "cannot open it");
    opened = nullptr;
    status = sqlite3_open_v2(destination.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite::Connection to(opened);
    if (status != SQLITE_OK)
        return failure(to.get(), "cannot create the copy");
    // When init fails, the error is recorded on the destination connection, so that connection's
    // message is reported.
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        return failure(to.get(), "cannot start the copy");
    // -1 copies all remaining pages at once. Any result other than DONE, such as a busy source,
    // becomes a failure with no retry.
    status = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (status != SQLITE_DONE)
        return failure(to.get(), "the copy did not finish");
    // The copy stands alone: its own log folded in, so one file carries it all.
    sqlite3_exec(to.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    return {};
}

} // namespace platform
