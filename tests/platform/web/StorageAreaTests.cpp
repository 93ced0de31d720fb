#include "platform/web/StorageArea.h"

#include "platform/foundation/FileManager.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/VirtualMainLoop.h"

#include <gtest/gtest.h>

using platform::LocalStorageDatabase;
using platform::StorageArea;

namespace {

std::optional<std::u16string> stored(const std::string& path, const std::u16string& key) {
    auto items = LocalStorageDatabase(path).readItems();
    if (items.isError() || !items.value().contains(key))
        return std::nullopt;
    return items.value().find(key)->second;
}

} // namespace

// What a copier of the store files relies on: changes on disk before it
// copies, and open areas that see the files it put back.
TEST(StorageArea, open_areas_write_out_before_a_copy_and_read_again_after_a_restore) {
    tw::test::VirtualMainLoop mainLoop;
    tw::test::TemporaryDirectory folder;
    const std::string path = folder / "file__0.localstorage";
    auto area = StorageArea::openPersistent(path);
    ASSERT_TRUE(area->setItem(u"level", u"7"));
    EXPECT_EQ(stored(path, u"level"), std::nullopt) << "written on a later turn";
    StorageArea::synchronizeAll();
    EXPECT_EQ(stored(path, u"level"), u"7");

    // Another copy of the store is put in its place; a change not yet written is dropped.
    const std::string other = folder / "copy/file__0.localstorage";
    ASSERT_TRUE(LocalStorageDatabase(other).write({.items = {{u"level", u"3"}, {u"name", u"kim"}}}).hasValue());
    ASSERT_TRUE(area->setItem(u"stale", u"x"));
    const auto& files = platform::FileManager::defaultManager();
    ASSERT_TRUE(files.removeItemAtPath(path).hasValue());
    ASSERT_TRUE(files.copyItemAtPath(other, path).hasValue());
    StorageArea::reloadAll();
    EXPECT_EQ(area->length(), 2U);
    ASSERT_NE(area->getItem(u"level"), nullptr);
    EXPECT_EQ(*area->getItem(u"level"), u"3");
    EXPECT_EQ(area->getItem(u"stale"), nullptr);
    mainLoop.loop->runFor(platform::Duration::zero());
    EXPECT_EQ(stored(path, u"stale"), std::nullopt);
    EXPECT_EQ(stored(path, u"name"), u"kim");
}
