#pragma once
// Owning handles for SQLite connections and statements: the connection is
// closed and the statement finalised when the handle goes, on every path.

#include <sqlite3.h>

#include <memory>

namespace platform::sqlite {

struct ConnectionCloser {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace platform::sqlite
