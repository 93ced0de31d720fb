/*
 * Tests the page storage objects. Local storage for file pages is kept in an SQLite file under
 * Library/Caches and is read back directly with storedRows. Other tests cover a store file swapped
 * as a load starts, the Storage API rules and quota, session storage that lives with one view, and
 * documents without an origin, which leave nothing on disk.
 */
#include "tests/platform/web/WebViewFixture.h"

#include "platform/foundation/FileManager.h"
#include "platform/web/LocalStorageDatabase.h"

#include <sqlite3.h>

using namespace tw::test;
using platform::URL;

namespace {

// The rows of a store file as "key=value" with values read as UTF-16LE bytes.
std::vector<std::string> storedRows(const std::string& path) {
    std::vector<std::string> rows;
    sqlite3* database = nullptr;
    // Opened read-only so a missing store isn't created; a failed open is still closed and gives
    // no rows.
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(database);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    // If preparing fails the statement stays null, the loop is skipped, and the result is empty.
    sqlite3_prepare_v2(database, "SELECT key, typeof(value), value FROM ItemTable ORDER BY key", -1, &statement, nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::string row = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // A row reads key, SQL type, then the value's bytes in decimal joined by commas, e.g. name
        // blob 1,2 for a two-byte blob.
        row += " " + std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))) + " ";
        auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 2));
        for (int i = 0; i < sqlite3_column_bytes(statement, 2); ++i)
            row += std::to_string(bytes[i]) + (i + 1 < sqlite3_column_bytes(statement, 2) ? "," : "");
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

} // namespace

// visits counts loads over one store: 1 on the first load, 2 after the reload, and 3 in a new view
// over the same file.
TEST_F(WebViewTest, local_storage_survives_a_reload_and_a_new_web_view_over_the_same_file) {
    URL index = page("www/index.html", R"(<script>
var visits = Number(localStorage.getItem('visits') || 0) + 1;
localStorage.setItem('visits', visits);
localStorage.name = 'h\u00e9';
</script>)");
    ASSERT_TRUE(load(index));
    webView->reload();
    ASSERT_TRUE(waitForLoads(2));
    EXPECT_EQ(evaluate("visits + ' ' + localStorage.name"), "2 h\xC3\xA9");

    makeWebView(configuration());
    ASSERT_TRUE(load(index));
    EXPECT_EQ(evaluate("visits"), "3");

    // The view is destroyed and a millisecond is run before the file is read, so the rows are what
    // it left on disk.
    webView.reset();
    run(std::chrono::milliseconds(1));
    // Values are blobs of UTF-16LE code units, two bytes per character: the one-character count
    // takes two bytes and the two-character name four. ORDER BY key puts name first.
    EXPECT_EQ(storedRows(folder / "Library/Caches/file__0.localstorage"),
        (std::vector<std::string> {"name blob 104,0,233,0", "visits blob 51,0"}));
}

TEST_F(WebViewTest, a_store_file_replaced_as_a_load_starts_is_what_the_new_page_reads) {
    // The local storage backup copies its newer copy over the live file when a page starts loading.
    std::string live = folder / "Library/Caches/file__0.localstorage";
    std::string backup = folder / "Backups/localstorage.appdata.db";
    platform::LocalStorageDatabase::Changes saved;
    saved.items[u"level"].emplace(u"7");
    ASSERT_TRUE(platform::LocalStorageDatabase(backup).write(saved).hasValue());
    URL index = page("index.html", "<script>localStorage.level = localStorage.level || '1';</script>");
    ASSERT_TRUE(load(index));
    // The first load found no level and stored 1 in the live file.
    EXPECT_EQ(evaluate("localStorage.level"), "1");
    run(std::chrono::milliseconds(1));

    // Runs as the reload starts. The new page must see the swapped file, so it reads 7 from the
    // copied backup rather than the 1 the previous page held.
    delegate->onStart = [&](platform::WebView&) {
        auto& files = platform::FileManager::defaultManager();
        ASSERT_TRUE(files.removeItemAtPath(live).hasValue());
        ASSERT_TRUE(files.copyItemAtPath(backup, live).hasValue());
    };
    webView->reload();
    ASSERT_TRUE(waitForLoads(2));
    EXPECT_EQ(evaluate("localStorage.level"), "7");
}

// Values are kept as strings, and missing keys or an index past the end give null. Named
// properties and delete act on items, and an item named getItem doesn't hide the method. A string
// of about three million characters throws QuotaExceededError and isn't stored. sessionStorage is
// a separate store.
TEST_F(WebViewTest, storage_objects_hold_text_items_within_a_quota) {
    ASSERT_TRUE(loadHTML("<p>", fileURL("index.html")));
    const std::pair<const char*, const char*> cases[] = {
        {"localStorage.clear(); localStorage.length", "0"},
        {"localStorage.setItem('a', 1); localStorage.setItem('b', {}); localStorage.getItem('b')", "[object Object]"},
        {"typeof localStorage.getItem('a') + localStorage.getItem('missing')", "stringnull"},
        {"localStorage.c = 'named'; localStorage.getItem('c')", "named"},
        {"Object.keys(localStorage).sort().join()", "a,b,c"},
        {"[localStorage.key(0), localStorage.key(1), localStorage.key(2), localStorage.key(3)].join()", "a,b,c,"},
        {"delete localStorage.c; localStorage.length", "2"},
        {"localStorage.setItem('getItem', 'x'); typeof localStorage.getItem", "function"},
        {"localStorage.removeItem('a'); localStorage.a", ""},
        {"try { localStorage.setItem('big', new Array(3 * 1024 * 1024).join('x')); 'stored' } catch (e) { e.name }",
            "QuotaExceededError"},
        {"localStorage.getItem('big')", ""},
        {"sessionStorage.setItem('s', 'v'); sessionStorage.getItem('s') + localStorage.getItem('s')", "vnull"},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(evaluate(script), expected) << script;
}

// Both pages in one view add to the same count; a new view starts with empty session storage.
TEST_F(WebViewTest, session_storage_lasts_as_long_as_the_view) {
    ASSERT_TRUE(loadHTML("<script>sessionStorage.count = Number(sessionStorage.count || 0) + 1;</script>",
        fileURL("a.html")));
    ASSERT_TRUE(loadHTML("<script>sessionStorage.count = Number(sessionStorage.count || 0) + 1;</script>",
        fileURL("b.html")));
    EXPECT_EQ(evaluate("sessionStorage.count"), "2");

    makeWebView(configuration());
    ASSERT_TRUE(loadHTML("<p>", fileURL("a.html")));
    EXPECT_EQ(evaluate("sessionStorage.length"), "0");
}

// about:blank has no origin: the second blank document doesn't see the first's item, and not even
// the Library/Caches folder is created.
TEST_F(WebViewTest, documents_without_an_origin_keep_local_storage_to_themselves) {
    ASSERT_TRUE(loadHTML("<script>localStorage.blank = 'x';</script>", *URL::URLWithString("about:blank")));
    ASSERT_TRUE(loadHTML("<p>", *URL::URLWithString("about:blank")));
    EXPECT_EQ(evaluate("localStorage.length"), "0");
    EXPECT_FALSE(platform::FileManager::defaultManager().fileExistsAtPath(folder / "Library/Caches"));
}
