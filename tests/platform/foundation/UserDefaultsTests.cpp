/*
 * Tests a keyed store of property-list values that lives in memory and, when it has a path, is
 * written to a file by synchronize. standardUserDefaults gives one shared object named after the
 * container's bundle identifier, or with an empty path when there is no container. create takes a
 * path directly. synchronize merges with whatever another writer left in the file, and a failed
 * write keeps unsaved values.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ValuePrinter.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::PropertyList;
using platform::UserDefaults;
using platform::Value;
using tw::test::succeeded;

namespace {

// Installs a bundle whose Info.plist holds only the identifier, which the store's file name is
// expected to use.
void installBundleWithIdentifier(platform::AppContainer& container, const std::string& identifier) {
    tw::test::TemporaryDirectory source;
    ASSERT_TRUE(
        succeeded(PropertyList::writeToFile(Dictionary {{"CFBundleIdentifier", identifier}}, source / "Info.plist")));
    ASSERT_TRUE(succeeded(container.installBundle(source.path())));
}

} // namespace

TEST(UserDefaults, saved_values_survive_a_new_defaults_over_the_same_container) {
    tw::test::CurrentAppContainer container;
    installBundleWithIdentifier(*container, "com.example.tamberwhisk");
    auto defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults, UserDefaults::standardUserDefaults());
    EXPECT_EQ(defaults->path(), container->preferencesDirectory() + "/com.example.tamberwhisk.plist");

    defaults->setObject("text", "name");
    defaults->setInteger(-5, "count");
    defaults->setBool(true, "enabled");
    defaults->setDouble(2.5, "volume");
    defaults->setObject(Dictionary {{"WebDatabaseDirectory", "/x"}}, "nested");
    defaults->setObject("doomed", "removed");
    defaults->removeObjectForKey("removed");
    ASSERT_TRUE(succeeded(defaults->synchronize()));
    // This value is set after the last synchronize, so a fresh store over the same file must not
    // see it.
    defaults->setObject("unsaved", "later");

    auto reopened = UserDefaults::create(defaults->path());
    EXPECT_EQ(reopened->dictionaryRepresentation(),
        (Dictionary {{"name", "text"}, {"count", -5}, {"enabled", true}, {"volume", 2.5},
            {"nested", Dictionary {{"WebDatabaseDirectory", "/x"}}}}));
    EXPECT_TRUE(reopened->objectForKey("later").isNull());
}

// Text converts by its leading number ("42abc" gives 42), and "YES" reads as true but as 0.
// Numbers become text, and integers truncate, so 2.75 gives 2. Data and arrays give no text, zero
// and false.
TEST(UserDefaults, typed_getters_convert_as_the_platform_does) {
    // An empty path keeps this store in memory only.
    auto defaults = UserDefaults::create("");
    struct Case {
        const char* name;
        Value stored;
        std::optional<std::string> text;
        std::int64_t integer;
        bool boolean;
        double number;
    };
    const Case cases[] = {
        {"absent", Value(), std::nullopt, 0, false, 0},
        {"text number", "42abc", "42abc", 42, true, 42},
        {"text yes", "YES", "YES", 0, true, 0},
        {"integer", 7, "7", 7, true, 7},
        {"double", 2.75, "2.75", 2, true, 2.75},
        {"boolean", true, "1", 1, true, 1},
        {"data", platform::Bytes {1}, std::nullopt, 0, false, 0},
        {"array", Array {1, 2}, std::nullopt, 0, false, 0},
    };
    for (const Case& row : cases) {
        defaults->setObject(row.stored, "key");
        EXPECT_EQ(defaults->stringForKey("key"), row.text) << row.name;
        EXPECT_EQ(defaults->integerForKey("key"), row.integer) << row.name;
        EXPECT_EQ(defaults->boolForKey("key"), row.boolean) << row.name;
        EXPECT_DOUBLE_EQ(defaults->doubleForKey("key"), row.number) << row.name;
    }
}

// Another writer rewrites the file between synchronize calls. The first rewrite adds a key that is
// then read back. The second drops "own" while it is changed locally, and the merge keeps the
// file's "other" plus the local "changed" in both file and memory.
TEST(UserDefaults, synchronize_keeps_what_another_writer_put_in_the_file) {
    tw::test::TemporaryDirectory temporary;
    std::string path = temporary / "prefs.plist";
    auto defaults = UserDefaults::create(path);
    defaults->setObject("mine", "own");
    ASSERT_TRUE(succeeded(defaults->synchronize()));

    ASSERT_TRUE(succeeded(PropertyList::writeToFile(
        Dictionary {{"own", "mine"}, {"WebKitLocalStorageDatabasePathPreferenceKey", "/fixed"}}, path)));
    ASSERT_TRUE(succeeded(defaults->synchronize()));
    EXPECT_EQ(defaults->stringForKey("WebKitLocalStorageDatabasePathPreferenceKey"), "/fixed");

    defaults->setObject("changed", "own");
    ASSERT_TRUE(succeeded(PropertyList::writeToFile(Dictionary {{"other", 1}}, path)));
    ASSERT_TRUE(succeeded(defaults->synchronize()));
    EXPECT_EQ(PropertyList::fromFile(path).value(), Value(Dictionary {{"other", 1}, {"own", "changed"}}));
    EXPECT_EQ(defaults->dictionaryRepresentation(), (Dictionary {{"other", 1}, {"own", "changed"}}));
}

// The Preferences directory is missing, so the first write fails while the value stays in memory.
// The write succeeds once the directory exists.
TEST(UserDefaults, unsaved_changes_survive_a_failed_write) {
    tw::test::TemporaryDirectory temporary;
    auto defaults = UserDefaults::create(temporary / "Preferences/app.plist");
    defaults->setObject("kept", "key");

    EXPECT_TRUE(defaults->synchronize().isError());
    EXPECT_EQ(defaults->stringForKey("key"), "kept");

    ASSERT_TRUE(
        succeeded(platform::FileManager::defaultManager().createDirectoryAtPath(temporary / "Preferences", false)));
    ASSERT_TRUE(succeeded(defaults->synchronize()));
    EXPECT_EQ(UserDefaults::create(defaults->path())->stringForKey("key"), "kept");
}

// A null nested in an array cannot be stored, so setObject returns false and 1 stays. A top-level
// null removes the key and returns true.
TEST(UserDefaults, values_a_property_list_cannot_hold_are_refused) {
    auto defaults = UserDefaults::create("");
    defaults->setObject(1, "key");
    EXPECT_FALSE(defaults->setObject(Array {nullptr}, "key"));
    EXPECT_EQ(defaults->integerForKey("key"), 1);
    EXPECT_TRUE(defaults->setObject(nullptr, "key"));
    EXPECT_FALSE(defaults->dictionaryRepresentation().contains("key"));
}

TEST(UserDefaults, without_a_container_values_live_in_memory) {
    auto defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->path(), "");
    defaults->setObject("value", "key");
    EXPECT_TRUE(succeeded(defaults->synchronize()));
    EXPECT_EQ(defaults->stringForKey("key"), "value");
    // Removes the key so the shared store carries nothing into later tests.
    defaults->removeObjectForKey("key");
}
