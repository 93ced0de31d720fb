/*
 * Tests the backup and restore of a web view's storage. TRLBackupInfo decides which side of a file
 * or folder is newer by its modification dates. TRLLocalStorage copies whole items, keeping their
 * dates, and leaves the previous destination untouched on failure. The store paths it picks depend
 * on the device's system version. The plugin itself is driven through the bridge page, on resign,
 * on page load and by page actions. Each file gets a fixed modification date, so "newer" is
 * decided by those numbers and not by when the test ran.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONWriter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/TemporaryDirectory.h"
#include "trellis/TRLBackupInfo.h"
#include "trellis/TRLLocalStorage.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using platform::Value;
using tw::test::BridgeTest;

namespace {

const platform::FileManager& files() { return platform::FileManager::defaultManager(); }

// Writes text at path (making its folders) dated seconds after 1970.
void writeDated(const std::string& path, std::string_view text, double seconds) {
    // Makes the parent folder, everything before the last "/", with its intermediate folders.
    ASSERT_TRUE(files().createDirectoryAtPath(path.substr(0, path.find_last_of('/')), true).hasValue());
    ASSERT_TRUE(files()
                    .createFileAtPath(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
                    .hasValue());
    // The date is set after writing, because writing the file sets its own date.
    ASSERT_TRUE(files().setModificationDate(path, platform::Date {seconds}).hasValue());
}

std::string read(const std::string& path) {
    auto contents = files().contentsAtPath(path);
    return contents.isError() ? "<missing>" : std::string(contents.value().begin(), contents.value().end());
}

std::optional<double> dateOf(const std::string& path) {
    // nullopt stands for a missing item, which the tables below treat differently from any date.
    auto attributes = files().attributesOfItemAtPath(path);
    if (attributes.isError())
        return std::nullopt;
    return attributes.value().modificationDate.secondsSince1970;
}

std::vector<std::string> namesIn(const std::string& folder) {
    auto names = files().contentsOfDirectoryAtPath(folder);
    // A missing folder reads as an empty list.
    return names.isError() ? std::vector<std::string> {} : names.releaseValue();
}

} // namespace

TEST(TRLBackupInfoTest, a_side_is_newer_by_its_modification_date_and_a_missing_side_never_is) {
    struct Row {
        std::optional<double> a;
        std::optional<double> b;
        bool fileNewer;
    };
    // With b missing, a present a is newer; with a missing, a never is. Equal dates are not newer.
    const Row rows[] = {
        {std::nullopt, std::nullopt, false},
        {100, std::nullopt, true},
        {std::nullopt, 100, false},
        {200, 100, true},
        {100, 200, false},
        {100, 100, false},
    };
    for (const auto& row : rows) {
        tw::test::TemporaryDirectory directory;
        std::string a = directory / "a";
        std::string b = directory / "b";
        if (row.a)
            writeDated(a, "a", *row.a);
        if (row.b)
            writeDated(b, "b", *row.b);
        SCOPED_TRACE(::testing::Message() << row.a.value_or(-1) << " vs " << row.b.value_or(-1));
        EXPECT_EQ(TRLBackupInfo::file_isNewerThanFile(a, b), row.fileNewer);
        // A missing item is never newer, whatever the other side.
        EXPECT_EQ(TRLBackupInfo::item_isNewerThanItem(a, b), row.a.has_value() && row.fileNewer);
    }
}

TEST(TRLBackupInfoTest, one_newer_entry_at_any_depth_makes_a_folder_newer) {
    struct Row {
        const char* name;
        double aDeep;
        std::optional<double> bDeep;
        bool newer;
    };
    const Row rows[] = {
        {"same dates", 300, 300, false},
        {"deep entry newer", 301, 300, true},
        {"deep entry older", 299, 300, false},
        {"entry only in a", 300, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tw::test::TemporaryDirectory directory;
        std::string a = directory / "a";
        std::string b = directory / "b";
        // The top entries share date 100 on both sides, so only the deep entry can decide each
        // row.
        writeDated(a + "/top", "t", 100);
        writeDated(b + "/top", "t", 100);
        writeDated(a + "/sub/deep", "d", row.aDeep);
        if (row.bDeep)
            writeDated(b + "/sub/deep", "d", *row.bDeep);
        // Folder dates themselves move with every entry written; pin them.
        for (const auto& folder : {a + "/sub", b + "/sub", a, b})
            (void)files().setModificationDate(folder, platform::Date {100});
        // The "entry only in a" row counts as newer, like a deep date of 301 against 300.
        EXPECT_EQ(TRLBackupInfo::item_isNewerThanItem(a, b), row.newer);
        TRLBackupInfo info(a, b, "label");
        // shouldBackup gives the same answer as comparing a with b in each row.
        EXPECT_EQ(info.shouldBackup(), row.newer);
    }
}

TEST(TRLLocalStorageCopyTest, a_copy_replaces_files_and_folders_whole_and_keeps_their_dates) {
    tw::test::TemporaryDirectory directory;
    // File over file.
    writeDated(directory / "src.db", "new", 1000);
    writeDated(directory / "dst/file.db", "old", 2000);
    ASSERT_TRUE(TRLLocalStorage::copyFrom_to(directory / "src.db", directory / "dst/file.db").hasValue());
    EXPECT_EQ(read(directory / "dst/file.db"), "new");
    // The copy takes the source's date 1000, although the replaced file was dated 2000.
    EXPECT_EQ(dateOf(directory / "dst/file.db"), 1000);

    // Folder over folder: what only the old copy had goes.
    writeDated(directory / "srcdir/a", "1", 1100);
    writeDated(directory / "srcdir/sub/b", "2", 1200);
    writeDated(directory / "dst/dir/stale", "x", 3000);
    ASSERT_TRUE(TRLLocalStorage::copyFrom_to(directory / "srcdir", directory / "dst/dir").hasValue());
    EXPECT_EQ(read(directory / "dst/dir/a"), "1");
    EXPECT_EQ(read(directory / "dst/dir/sub/b"), "2");
    EXPECT_EQ(dateOf(directory / "dst/dir/sub/b"), 1200);
    // A folder replaces its destination whole, so an entry only the old copy had is gone.
    EXPECT_FALSE(files().fileExistsAtPath(directory / "dst/dir/stale"));

    // A folder over a file, a file over a folder, and into a folder not made yet.
    ASSERT_TRUE(TRLLocalStorage::copyFrom_to(directory / "srcdir", directory / "dst/file.db").hasValue());
    EXPECT_EQ(read(directory / "dst/file.db/a"), "1");
    ASSERT_TRUE(TRLLocalStorage::copyFrom_to(directory / "src.db", directory / "dst/dir").hasValue());
    EXPECT_EQ(read(directory / "dst/dir"), "new");
    // Missing folders on the destination path are created.
    ASSERT_TRUE(TRLLocalStorage::copyFrom_to(directory / "src.db", directory / "made/on/the/way.db").hasValue());
    EXPECT_EQ(read(directory / "made/on/the/way.db"), "new");

    // Nothing staged is left beside the copies.
    EXPECT_THAT(namesIn(directory / "dst"), ::testing::ElementsAre("dir", "file.db"));
}

TEST(TRLLocalStorageCopyTest, a_copy_that_fails_keeps_the_previous_destination) {
    tw::test::TemporaryDirectory directory;
    // A missing source fails with this domain, code 1 and a message naming the path.
    auto missing = TRLLocalStorage::copyFrom_to(directory / "nothing", directory / "dst");
    ASSERT_TRUE(missing.isError());
    EXPECT_EQ(missing.error().domain(), "kTRLLocalStorageErrorDomain");
    EXPECT_EQ(missing.error().code(), 1);
    EXPECT_EQ(missing.error().localizedDescription(), (directory / "nothing") + " file does not exist.");

    // A folder whose last entry cannot be copied fails half way through.
    writeDated(directory / "src/a", "new", 1000);
    // A FIFO named "z" sits beside a regular file "a" in the source; the test expects copying the
    // folder to fail.
    ASSERT_EQ(::mkfifo((directory / "src/z").c_str(), 0600), 0);
    writeDated(directory / "dst/folder/good", "good", 500);
    writeDated(directory / "dst/file", "good", 500);
    for (const auto& destination : {directory / "dst/folder", directory / "dst/file"}) {
        SCOPED_TRACE(destination);
        EXPECT_TRUE(TRLLocalStorage::copyFrom_to(directory / "src", destination).isError());
        // Copying the FIFO alone fails too, against both a folder and a file destination.
        EXPECT_TRUE(TRLLocalStorage::copyFrom_to(directory / "src/z", destination).isError());
    }
    // After all four failures, both destinations keep their previous contents, and nothing extra
    // appears beside them.
    EXPECT_EQ(read(directory / "dst/folder/good"), "good");
    EXPECT_THAT(namesIn(directory / "dst/folder"), ::testing::ElementsAre("good"));
    EXPECT_EQ(read(directory / "dst/file"), "good");
    EXPECT_THAT(namesIn(directory / "dst"), ::testing::ElementsAre("file", "folder"));
}

namespace {

// The plugin over the bridge page in a fresh app container whose bundle is
// "org.example.backup"; the stores of a 5.1 device live in Library/Caches.
class LocalStorageTest : public BridgeTest {
protected:
    LocalStorageTest() {
        // The Info.plist gives the bundle a known identifier, which names the preferences file in
        // the last test.
        bundle.write("Info.plist", xml(Value(platform::Dictionary {{"CFBundleIdentifier", "org.example.backup"}})));
        EXPECT_TRUE(container->installBundle(bundle.path()).hasValue());
        home = container->homeDirectory();
        caches = container->cachesDirectory();
        backups = container->documentsDirectory() + "/Backups";
        // Adds the local storage mapping to the fixture's existing map instead of replacing it.
        auto map = host->pluginsMap();
        map.set("localstorage", "TRLLocalStorage");
        host->setPluginsMap(std::move(map));
        loadBridgePage();
    }
    // Tests change the device identity; the destructor restores the identity captured when the
    // fixture was built.
    ~LocalStorageTest() override { platform::Device::currentDevice().setIdentity(identity); }

    static std::string xml(const Value& value) {
        auto bytes = platform::PropertyList::toXML(value).value();
        return std::string(bytes.begin(), bytes.end());
    }
    // The plugin as the page's first call makes it.
    std::shared_ptr<TRLLocalStorage> plugin() {
        // Null if the host's instance is not a TRLLocalStorage.
        return std::dynamic_pointer_cast<TRLLocalStorage>(host->getCommandInstance("LocalStorage"));
    }
    // Runs an action from the page; the answers as [kind, message] pairs once count arrived.
    Value call(std::string_view action, std::size_t count) {
        // Each store reports separately, so the wait is for count answers, not the first one.
        evaluate("var answers = [];");
        evaluate(
            platform::format("trellis.exec('LocalStorage', '%@', [], {}, function (m) { answers.push(['ok', m]); },"
                             " function (m) { answers.push(['error', m]); });",
                std::string(action)));
        EXPECT_TRUE(mainLoop.loop->runUntil(
            [&] { return evaluate("answers.length") == std::to_string(count); }, std::chrono::seconds(30)));
        return pageValue("answers");
    }
    // The lines this plugin wrote, in order.
    std::vector<std::string> copyLines() const {
        std::vector<std::string> lines;
        // Keeps only the backup, restore and error lines, in log order, so other log output does
        // not affect the comparisons.
        for (const auto& line : log.lines())
            if (line.starts_with("Backed up: ") || line.starts_with("Restored: ") || line.starts_with("Error in TRL"))
                lines.push_back(line);
        return lines;
    }
    void backUpOnResign() {
        plugin()->onResignActive();
        // The backup runs inside a background task, so waiting for the task count to reach zero
        // waits for the copies to finish.
        ASSERT_TRUE(mainLoop.loop->runUntil(
            [] { return platform::Application::sharedApplication().backgroundTaskCount() == 0; },
            std::chrono::seconds(30)));
    }

    // Captured before any test changes the identity.
    platform::Device::Identity identity = platform::Device::currentDevice().identity();
    tw::test::CurrentAppContainer container;
    tw::test::TemporaryDirectory bundle;
    std::string home;
    std::string caches;
    std::string backups;
};

} // namespace

TEST_F(LocalStorageTest, the_stores_follow_the_system_version) {
    auto stores = TRLLocalStorage::storesForCurrentContainer();
    // Stores come in a fixed order: local storage, the WebSQL main database, then the WebSQL
    // databases folder. Only their originals move with the system version.
    ASSERT_EQ(stores.size(), 3U);
    const std::string library = container->libraryDirectory();
    EXPECT_EQ(stores[0]->original(), caches + "/file__0.localstorage");
    EXPECT_EQ(stores[0]->backup(), backups + "/localstorage.appdata.db");
    EXPECT_EQ(stores[0]->label(), "localStorage database");
    EXPECT_EQ(stores[1]->original(), caches + "/Databases.db");
    EXPECT_EQ(stores[1]->backup(), backups + "/websqlmain.appdata.db");
    EXPECT_EQ(stores[1]->label(), "websql main database");
    EXPECT_EQ(stores[2]->original(), caches + "/file__0");
    EXPECT_EQ(stores[2]->backup(), backups + "/websqldbs.appdata.db");
    EXPECT_EQ(stores[2]->label(), "websql databases");

    auto older = identity;
    // With system version "5.0.1", the originals are expected under Library/WebKit instead of
    // Caches.
    older.systemVersion = "5.0.1";
    platform::Device::currentDevice().setIdentity(older);
    stores = TRLLocalStorage::storesForCurrentContainer();
    EXPECT_EQ(stores[0]->original(), library + "/WebKit/LocalStorage/file__0.localstorage");
    EXPECT_EQ(stores[1]->original(), library + "/WebKit/Databases/Databases.db");
    EXPECT_EQ(stores[2]->original(), library + "/WebKit/Databases/file__0");
}

TEST_F(LocalStorageTest, resigning_backs_up_the_newer_stores_and_a_load_restores_the_newer_copies) {
    writeDated(caches + "/file__0.localstorage", "local", 1000);
    writeDated(caches + "/Databases.db", "main", 1000);
    ASSERT_TRUE(plugin());
    // Making the plugin already creates the Backups folder.
    EXPECT_TRUE(files().fileExistsAtPath(backups));

    // The first backup copies what exists and skips the store not made yet.
    backUpOnResign();
    EXPECT_THAT(
        copyLines(), ::testing::ElementsAre("Backed up: localStorage database", "Backed up: websql main database"));
    EXPECT_EQ(read(backups + "/localstorage.appdata.db"), "local");
    EXPECT_EQ(dateOf(backups + "/websqlmain.appdata.db"), 1000);

    // Nothing newer, nothing copied; a folder with one newer entry goes whole.
    log.clear();
    backUpOnResign();
    EXPECT_THAT(copyLines(), ::testing::IsEmpty());
    writeDated(caches + "/file__0/a.db", "a", 1000);
    writeDated(caches + "/file__0/b.db", "b", 1000);
    // Backing up the folder twice gives two log lines: first for its creation, then because b.db
    // became newer (2000).
    backUpOnResign();
    writeDated(caches + "/file__0/b.db", "b2", 2000);
    backUpOnResign();
    EXPECT_THAT(copyLines(), ::testing::ElementsAre("Backed up: websql databases", "Backed up: websql databases"));
    // One newer entry is enough to copy the folder whole.
    EXPECT_EQ(read(backups + "/websqldbs.appdata.db/b.db"), "b2");

    // A wiped store and a newer copy come back as the next load starts.
    log.clear();
    ASSERT_TRUE(files().removeItemAtPath(caches + "/file__0.localstorage").hasValue());
    writeDated(backups + "/websqlmain.appdata.db", "main from backup", 3000);
    // On load, the removed local storage original comes back from its backup, because a missing
    // item is never newer. The main database is replaced by its backup, dated 3000 against 1000.
    plugin()->webViewDidStartLoad(*webView);
    EXPECT_THAT(
        copyLines(), ::testing::ElementsAre("Restored: localStorage database", "Restored: websql main database"));
    EXPECT_EQ(read(caches + "/file__0.localstorage"), "local");
    // The restored copy keeps the backup's date of 1000.
    EXPECT_EQ(dateOf(caches + "/file__0.localstorage"), 1000);
    EXPECT_EQ(read(caches + "/Databases.db"), "main from backup");
}

TEST_F(LocalStorageTest, each_store_is_reported_by_its_own_result_to_the_log_and_the_page) {
    // The local storage "file" is a folder that cannot be copied; the next store can.
    writeDated(caches + "/file__0.localstorage/a", "a", 1000);
    ASSERT_EQ(::mkfifo((caches + "/file__0.localstorage/z").c_str(), 0600), 0);
    writeDated(caches + "/Databases.db", "main", 1000);

    // Two answers are expected: one per store that exists; the databases folder is absent.
    Value answers = call("backup", 2);
    ASSERT_TRUE(answers.isArray());
    const auto& list = *answers.array();
    ASSERT_EQ(list.size(), 2U) << platform::writeJSON(answers) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(list[0].array()->at(0), Value("error"));
    EXPECT_THAT(*list[0].array()->at(1).text(),
        ::testing::StartsWith("Error in TRLLocalStorage (localStorage database) backup: "));
    // A failure in the first store does not stop the second from being backed up and answered.
    EXPECT_EQ(list[1], Value(platform::Array {"ok", "Backed up: websql main database"}));
    auto lines = copyLines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], *list[0].array()->at(1).text());
    EXPECT_EQ(lines[1], "Backed up: websql main database");
    // The failed backup leaves no copy at the backup path.
    EXPECT_FALSE(files().fileExistsAtPath(backups + "/localstorage.appdata.db"));

    // Restored from the page: the copy goes back, answered the same way.
    writeDated(backups + "/websqlmain.appdata.db", "newer", 5000);
    // Only the main database has a newer backup, so the restore gives a single answer.
    EXPECT_EQ(
        call("restore", 1), Value(platform::Array {Value(platform::Array {"ok", "Restored: websql main database"})}));
}

TEST_F(LocalStorageTest, a_device_without_multitasking_makes_no_backup_on_resign) {
    writeDated(caches + "/file__0.localstorage", "local", 1000);
    auto single = identity;
    single.multitaskingSupported = false;
    platform::Device::currentDevice().setIdentity(single);
    plugin()->onResignActive();
    runDueWork();
    // Without multitasking, resigning starts no background task and copies nothing.
    EXPECT_EQ(platform::Application::sharedApplication().backgroundTaskCount(), 0U);
    EXPECT_THAT(copyLines(), ::testing::IsEmpty());
    EXPECT_FALSE(files().fileExistsAtPath(backups + "/localstorage.appdata.db"));
}

TEST_F(LocalStorageTest, stored_database_paths_outside_the_app_folder_are_pointed_back_into_it) {
    const std::string preferences = home + "/Library/Preferences/org.example.backup.plist";
    const std::string elsewhere = container->rootPath() + "/Elsewhere";
    ASSERT_TRUE(files().createDirectoryAtPath(elsewhere, true).hasValue());
    ASSERT_EQ(::symlink(elsewhere.c_str(), (home + "/Library/escape").c_str()), 0);
    struct Row {
        std::string stored;
        bool fixed;
    };
    // Fixed rows point outside the home folder: another app's folder, a sibling that only shares
    // the home prefix, a ".." escape, a symlink leading out, and a relative path. Paths inside
    // home are kept.
    const Row rows[] = {
        {"/var/mobile/Applications/OTHER-APP/Library/Caches", true},
        {home + "/Library/Caches", false},
        {home + "/Library/WebKit/Databases", false},
        {home + "2/Library/Caches", true},
        {home + "/../OTHER/Library/Caches", true},
        {home + "/Library/escape/Caches", true},
        {"relative/Caches", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        log.clear();
        const platform::Dictionary stored {{"WebDatabaseDirectory", row.stored}, {"Other", 1}};
        writeDated(preferences, xml(Value(stored)), 100);
        TRLLocalStorage::verifyAndFixDatabaseLocations();
        auto after = platform::PropertyList::fromFile(preferences).value();
        EXPECT_EQ(
            *after.dictionary()->get("WebDatabaseDirectory").text(), row.fixed ? home + "/Library/Caches" : row.stored);
        // Keys other than the database locations are kept.
        EXPECT_EQ(after.dictionary()->get("Other"), Value(1));
        EXPECT_EQ(log.contains("Fix applied for database locations?: YES"), row.fixed);
        // Left alone, the file is not even written.
        EXPECT_EQ(dateOf(preferences) == 100, !row.fixed);
    }

    // Both keys; without a Caches folder they point to Library/WebKit.
    ASSERT_TRUE(files().removeItemAtPath(caches).hasValue());
    writeDated(preferences,
        xml(Value(platform::Dictionary {
            {"WebKitLocalStorageDatabasePathPreferenceKey", "/old/LocalStorage"}, {"WebDatabaseDirectory", "/old"}})),
        100);
    TRLLocalStorage::verifyAndFixDatabaseLocations();
    EXPECT_EQ(platform::PropertyList::fromFile(preferences).value(),
        Value(platform::Dictionary {{"WebKitLocalStorageDatabasePathPreferenceKey", home + "/Library/WebKit"},
            {"WebDatabaseDirectory", home + "/Library/WebKit"}}));
}
