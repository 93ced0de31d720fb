/*
 * Keeps game scores and achievement progress in one SQLite file, opening a fresh connection for
 * each call through openStore. openStore also runs the schema each time, so any existing file gets
 * its tables. Writes open with create set and make the folder first; reads open without it and
 * give no rows when the file is absent. The helpers here prepare, bind, read and step statements.
 * Each failure becomes an Error in the store's domain that carries the path and SQLite's message.
 */
#include "platform/services/GameServiceStore.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/SQLiteHandles.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>

namespace platform {

namespace {

using sqlite::Connection;
using sqlite::Statement;

// Every statement is IF NOT EXISTS, so running it on each open leaves an existing file as it is.
// Scores have no key, so each submission adds a row; the index serves lookups by game and
// leaderboard. The achievements key is what reportAchievement's upsert conflicts on.
constexpr const char* schema = R"(
CREATE TABLE IF NOT EXISTS scores (
    game TEXT NOT NULL, leaderboard TEXT NOT NULL, player TEXT NOT NULL,
    value INTEGER NOT NULL, date REAL NOT NULL);
CREATE INDEX IF NOT EXISTS scores_by_board ON scores (game, leaderboard);
CREATE TABLE IF NOT EXISTS achievements (
    game TEXT NOT NULL, player TEXT NOT NULL, identifier TEXT NOT NULL,
    percent REAL NOT NULL, date REAL NOT NULL,
    PRIMARY KEY (game, player, identifier));
)";

// Uses the connection's last message when there is a connection, and otherwise the generic text
// for the code.
Error storeError(sqlite3* connection, int code, const std::string& path) {
    std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    return Error::withDescription(std::string(GameServiceStore::ErrorDomain), code, path + ": " + message);
}

// Opens the store; none (not an error) when it does not exist and create is false.
ErrorOr<Connection> openStore(const std::string& path, bool create) {
    // Read mode on a missing file gives an empty Connection; callers detect it by its null handle.
    if (!create && !FileManager::defaultManager().fileExistsAtPath(path))
        return Connection();
    if (create) {
        // The folder is made before opening, because SQLite's create flag makes only the file.
        std::string folder = std::filesystem::path(path).parent_path().string();
        if (auto made = FileManager::defaultManager().createDirectoryAtPath(folder, true); made.isError())
            return made.releaseError();
    }
    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int status = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Wrapped at once, because sqlite3_open_v2 can hand back a handle even when it fails; the
    // error message is then read from that handle.
    Connection connection(raw);
    if (status != SQLITE_OK)
        return storeError(raw, status, path);
    // Waits up to two seconds on a locked file before a statement fails as busy.
    sqlite3_busy_timeout(raw, 2000);
    status = sqlite3_exec(raw, schema, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK)
        return storeError(raw, status, path);
    return connection;
}

ErrorOr<Statement> prepare(sqlite3* connection, std::string_view sql, const std::string& path) {
    sqlite3_stmt* raw = nullptr;
    // Passes the byte length, so the SQL need not end in a null character.
    int status = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    if (status != SQLITE_OK)
        return storeError(connection, status, path);
    return Statement(raw);
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since the string_view need not outlive the
    // bind.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    // A NULL column gives an empty string; the byte count keeps any embedded null characters.
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column))
                : std::string();
}

ErrorOr<void> runToEnd(sqlite3* connection, sqlite3_stmt* statement, const std::string& path) {
    int status = sqlite3_step(statement);
    // Meant for statements that return no rows, so any other status, including SQLITE_ROW, becomes
    // an error.
    if (status != SQLITE_DONE)
        return storeError(connection, status, path);
    return {};
}

} // namespace

ErrorOr<void> GameServiceStore::addScore(std::string_view game, const ScoreEntry& score) const {
    // Opening with create makes the folder, file and tables on the first write.
    auto connection = openStore(path_, true);
    if (connection.isError())
        return connection.releaseError();
    sqlite3* db = connection.value().get();
    auto statement
        = prepare(db, "INSERT INTO scores (game, leaderboard, player, value, date) VALUES (?, ?, ?, ?, ?)", path_);
    if (statement.isError())
        return statement.releaseError();
    sqlite3_stmt* insert = statement.value().get();
    bindText(insert, 1, game);
    bindText(insert, 2, score.leaderboard);
    bindText(insert, 3, score.player);
    sqlite3_bind_int64(insert, 4, score.value);
    sqlite3_bind_double(insert, 5, score.date.secondsSince1970);
    return runToEnd(db, insert, path_);
}

ErrorOr<std::vector<GameServiceStore::ScoreEntry>> GameServiceStore::bestScores(
    std::string_view game, std::optional<std::string_view> leaderboard) const {
    std::vector<ScoreEntry> entries;
    auto connection = openStore(path_, false);
    if (connection.isError())
        return connection.releaseError();
    sqlite3* db = connection.value().get();
    // No file yet, so there are no scores and no error.
    if (!db)
        return entries;
    // SQLite takes the bare date column from the row that holds the maximum.
    auto statement = prepare(db,
        "SELECT leaderboard, player, MAX(value) AS best, date FROM scores"
        " WHERE game = ?1 AND (?2 IS NULL OR leaderboard = ?2)"
        " GROUP BY leaderboard, player ORDER BY leaderboard, best DESC, player",
        path_);
    if (statement.isError())
        return statement.releaseError();
    sqlite3_stmt* select = statement.value().get();
    bindText(select, 1, game);
    // Parameter 2 stays unbound when no leaderboard is named. An unbound parameter reads as NULL,
    // so ?2 IS NULL holds and every leaderboard of the game matches.
    if (leaderboard)
        bindText(select, 2, *leaderboard);
    int status;
    // The query gives one row per leaderboard and player. Example: one player's scores of 10 and
    // then 30 on a board give a single entry of 30, dated like the 30.
    while ((status = sqlite3_step(select)) == SQLITE_ROW) {
        entries.push_back({columnText(select, 0), columnText(select, 1), sqlite3_column_int64(select, 2),
            Date {sqlite3_column_double(select, 3)}});
    }
    // The loop stops on any status other than a row; only SQLITE_DONE means all rows were read.
    if (status != SQLITE_DONE)
        return storeError(db, status, path_);
    return entries;
}

ErrorOr<void> GameServiceStore::reportAchievement(
    std::string_view game, std::string_view player, const AchievementEntry& achievement) const {
    auto connection = openStore(path_, true);
    if (connection.isError())
        return connection.releaseError();
    sqlite3* db = connection.value().get();
    // Inside the update, the bare percent and date are the stored values and excluded.* are the
    // reported ones. Example: stored 50 at t1 and reported 40 at t2 keeps 50 and t1. Reported 80
    // at t3 gives 80 and t3. An equal percent keeps the old date.
    auto statement = prepare(db,
        "INSERT INTO achievements (game, player, identifier, percent, date) VALUES (?, ?, ?, ?, ?)"
        " ON CONFLICT (game, player, identifier) DO UPDATE SET"
        " date = CASE WHEN excluded.percent > percent THEN excluded.date ELSE date END,"
        " percent = MAX(percent, excluded.percent)",
        path_);
    if (statement.isError())
        return statement.releaseError();
    sqlite3_stmt* upsert = statement.value().get();
    bindText(upsert, 1, game);
    bindText(upsert, 2, player);
    bindText(upsert, 3, achievement.identifier);
    sqlite3_bind_double(upsert, 4, achievement.percentComplete);
    sqlite3_bind_double(upsert, 5, achievement.date.secondsSince1970);
    return runToEnd(db, upsert, path_);
}

ErrorOr<std::vector<GameServiceStore::AchievementEntry>> GameServiceStore::achievements(
    std::string_view game, std::string_view player) const {
    std::vector<AchievementEntry> entries;
    auto connection = openStore(path_, false);
    if (connection.isError())
        return connection.releaseError();
    sqlite3* db = connection.value().get();
    if (!db)
        return entries;
    auto statement = prepare(db,
        "SELECT identifier, percent, date FROM achievements WHERE game = ? AND player = ? ORDER BY identifier", path_);
    if (statement.isError())
        return statement.releaseError();
    sqlite3_stmt* select = statement.value().get();
    bindText(select, 1, game);
    bindText(select, 2, player);
    int status;
    // Rows come sorted by identifier; a missing file returned no entries above.
    while ((status = sqlite3_step(select)) == SQLITE_ROW)
        entries.push_back(
            {columnText(select, 0), sqlite3_column_double(select, 1), Date {sqlite3_column_double(select, 2)}});
    if (status != SQLITE_DONE)
        return storeError(db, status, path_);
    return entries;
}

} // namespace platform
