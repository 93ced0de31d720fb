/*
 * Checks the store behind web local storage: which folder it lives in for a given system version,
 * which file each origin maps to, how batches of changes are written and read back, and how older
 * or foreign files are handled. The write and read tests use a fresh temporary folder; one builds
 * an older-style SQLite table directly with the sqlite3 API before opening it.
 */
#include "platform/web/LocalStorageDatabase.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::LocalStorageDatabase;
using platform::URL;

TEST(LocalStorageDatabase, the_store_folder_depends_on_the_system_version) {
    // Versions compare by number, not as text: "10.0" sorts after "5.1" and so uses Caches.
    const std::pair<const char*, const char*> cases[] = {
        {"4.3", "/lib/WebKit/LocalStorage"},
        {"5.0.1", "/lib/WebKit/LocalStorage"},
        {"5.1", "/lib/Caches"},
        {"5.1.1", "/lib/Caches"},
        {"10.0", "/lib/Caches"},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(LocalStorageDatabase::directoryForSystemVersion(version, "/lib/"), expected) << version;
}

TEST(LocalStorageDatabase, each_origin_has_its_own_file) {
    // The scheme is followed by the lowercased host and the port; a default port such as 80
    // becomes 0, and the IPv6 brackets and colons become underscores; about and data URLs have no
    // file.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///var/app/www/index.html", "file__0.localstorage"},
        {"http://Example.com/page", "http_example.com_0.localstorage"},
        {"http://example.com:80/", "http_example.com_0.localstorage"},
        {"https://example.com:8443/", "https_example.com_8443.localstorage"},
        {"http://[::1]:8080/", "http___1_8080.localstorage"},
        {"about:blank", std::nullopt},
        {"data:text/html,x", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LocalStorageDatabase::fileNameForOrigin(*URL::URLWithString(text)), expected) << text;
}

TEST(LocalStorageDatabase, writes_and_reads_back_items_in_one_transaction) {
    tw::test::TemporaryDirectory folder;
    // The folder does not exist yet, and reading a store that has never been written gives an
    // empty result, not an error.
    LocalStorageDatabase database(folder / "new/folder/file__0.localstorage");
    EXPECT_TRUE(database.readItems().value().empty());

    LocalStorageDatabase::Changes changes;
    changes.items[u"kept"] = u"value \xD83D\xDE00";
    changes.items[u"empty"] = u"";
    // A null value deletes the key.
    changes.items[u"gone"] = std::nullopt;
    ASSERT_TRUE(database.write(changes).hasValue());
    LocalStorageDatabase::Changes more;
    // clearFirst empties the store before this batch is applied, so "empty" from the first write
    // is gone and only the two keys written here remain.
    more.clearFirst = true;
    more.items[u"after"] = u"clear";
    more.items[u"kept"] = u"again";
    ASSERT_TRUE(database.write(more).hasValue());

    auto items = database.readItems();
    ASSERT_TRUE(items.hasValue());
    EXPECT_EQ(items.value(), (LocalStorageDatabase::Items {{u"after", u"clear"}, {u"kept", u"again"}}));
}

TEST(LocalStorageDatabase, reads_text_values_of_older_stores_and_refuses_other_files) {
    tw::test::TemporaryDirectory folder;
    std::string path = folder / "file__0.localstorage";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Values here are UTF-8 TEXT, which readItems turns into UTF-16.
    sqlite3_exec(raw,
        "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value TEXT NOT NULL ON CONFLICT FAIL);"
        "INSERT INTO ItemTable VALUES ('old', 'caf\xC3\xA9');",
        nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    auto items = LocalStorageDatabase(path).readItems();
    ASSERT_TRUE(items.hasValue());
    EXPECT_EQ(items.value(), (LocalStorageDatabase::Items {{u"old", u"caf\u00e9"}}));

    // A file that is not a SQLite database makes both reading and writing fail.
    std::string notAStore = folder.write("other.localstorage", "not a database at all, just text");
    EXPECT_TRUE(LocalStorageDatabase(notAStore).readItems().isError());
    EXPECT_TRUE(LocalStorageDatabase(notAStore).write({}).isError());
}
