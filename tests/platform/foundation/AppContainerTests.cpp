/*
 * Checks the app container on disk and the Bundle read from it. A container root holds one app
 * folder named by a UUID, with Documents, Library, tmp and the Tamberwhisk.app bundle inside.
 * Reopening the root finds that folder again, and DeviceData beside it outlives the app.
 * Installing a bundle replaces the installed one and the main bundle, and search paths come from
 * the current container. Bundle lookups resolve names, types and folders within the bundle and
 * refuse any path that uses "..".
 */
#include "platform/foundation/AppContainer.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SearchPaths.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ValuePrinter.h"

#include <gtest/gtest.h>
#include <regex>

using platform::AppContainer;
using platform::Bundle;
using platform::Dictionary;
using platform::FileManager;
using platform::PropertyList;
using platform::SearchPathDirectory;
using platform::Value;
using tw::test::succeeded;

namespace {

// Shorthand for the shared file manager used by every check in this file.
FileManager& files() { return FileManager::defaultManager(); }

bool isDirectory(const std::string& path) {
    bool directory = false;
    // The flag is read only once the path is known to exist, so a missing path is never reported
    // as a folder.
    return files().fileExistsAtPath(path, &directory) && directory;
}

// A bundle folder with an Info.plist naming identifier and a start page.
std::string makeBundleSource(
    const tw::test::TemporaryDirectory& temporary, const std::string& name, const std::string& identifier) {
    std::string folder = temporary / name;
    temporary.write(name + "/www/index.html", "<html></html>");
    // The empty Trellis.plist only needs to exist so that resource lookups for it can be tested.
    temporary.write(name + "/Trellis.plist", "");
    // This is an EXPECT, not an ASSERT, so a failed write marks the calling test as failed while
    // the folder path is still returned.
    EXPECT_TRUE(succeeded(PropertyList::writeToFile(
        Dictionary {{"CFBundleIdentifier", identifier}, {"CFBundleVersion", "1.0"}}, folder + "/Info.plist")));
    return folder;
}

} // namespace

TEST(AppContainer, temporary_container_has_the_standard_layout_and_goes_with_its_owner) {
    std::string root;
    {
        // The container lives only inside this block. Leaving the block must remove the whole
        // root, which the final check confirms.
        auto created = AppContainer::createTemporary();
        ASSERT_TRUE(succeeded(created));
        auto container = created.value();
        root = container->rootPath();
        // The UUID is uppercase hex in 8-4-4-4-12 groups, and the home folder under the root is
        // named by it.
        EXPECT_TRUE(std::regex_match(container->uuid(), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
        EXPECT_EQ(container->homeDirectory(), root + "/" + container->uuid());
        EXPECT_EQ(container->bundlePath(), container->homeDirectory() + "/Tamberwhisk.app");
        // Exactly these entries must exist, so nothing extra may be made in home or in Library.
        EXPECT_EQ(files().contentsOfDirectoryAtPath(container->homeDirectory()).value(),
            (std::vector<std::string> {"Documents", "Library", "Tamberwhisk.app", "tmp"}));
        EXPECT_EQ(files().contentsOfDirectoryAtPath(container->libraryDirectory()).value(),
            (std::vector<std::string> {"Caches", "Preferences", "WebKit"}));
        EXPECT_EQ(container->cachesDirectory(), container->homeDirectory() + "/Library/Caches");
        EXPECT_EQ(container->temporaryDirectory(), container->homeDirectory() + "/tmp");
    }
    EXPECT_FALSE(files().fileExistsAtPath(root));
}

TEST(AppContainer, temporary_container_told_to_stay_is_kept) {
    auto container = AppContainer::createTemporary().value();
    std::string root = container->rootPath();
    // Turning off removal before the reset keeps the root, so the test has to delete it itself.
    container->setRemovesOnDestruction(false);
    container.reset();
    EXPECT_TRUE(isDirectory(root));
    EXPECT_TRUE(succeeded(files().removeItemAtPath(root)));
}

TEST(AppContainer, reopening_a_root_keeps_the_app_folder_and_its_data) {
    tw::test::TemporaryDirectory temporary;
    std::string root = temporary / "device/containers";

    auto first = AppContainer::openAt(root);
    ASSERT_TRUE(succeeded(first));
    std::string uuid = first.value()->uuid();
    // Data is saved under the app folder and tmp is removed. This shows that reopening keeps the
    // data and recreates tmp.
    temporary.write("device/containers/" + uuid + "/Documents/system.dat", "saved");
    ASSERT_TRUE(succeeded(files().removeItemAtPath(first.value()->temporaryDirectory())));
    first.value().reset();

    // openAt on the same root must reuse the existing UUID folder rather than make a new one, so
    // the root still lists just that folder.
    auto second = AppContainer::openAt(root);
    ASSERT_TRUE(succeeded(second));
    EXPECT_EQ(second.value()->uuid(), uuid);
    EXPECT_EQ(temporary.read("device/containers/" + uuid + "/Documents/system.dat"), "saved");
    EXPECT_TRUE(isDirectory(second.value()->temporaryDirectory()));
    EXPECT_EQ(files().contentsOfDirectoryAtPath(root).value(), std::vector<std::string> {uuid});
}

TEST(AppContainer, device_data_sits_beside_the_app_folder_and_outlives_it) {
    tw::test::TemporaryDirectory temporary;
    std::string root = temporary / "device";
    auto first = AppContainer::openAt(root);
    ASSERT_TRUE(succeeded(first));
    // DeviceData sits in the root next to the UUID folder, not inside home.
    EXPECT_EQ(first.value()->deviceDataDirectory(), root + "/DeviceData");
    temporary.write("device/DeviceData/store", "kept");
    // The app is deleted: its home goes, the device's data stays and is not taken for an app folder.
    ASSERT_TRUE(succeeded(files().removeItemAtPath(first.value()->homeDirectory())));
    std::string oldUUID = first.value()->uuid();
    first.value().reset();

    auto second = AppContainer::openAt(root);
    ASSERT_TRUE(succeeded(second));
    // With the old home gone, a fresh UUID folder is made, and DeviceData is not mistaken for an
    // app folder to reuse.
    EXPECT_NE(second.value()->uuid(), oldUUID);
    EXPECT_EQ(temporary.read("device/DeviceData/store"), "kept");
}

TEST(AppContainer, root_with_two_app_folders_is_refused) {
    tw::test::TemporaryDirectory temporary;
    for (const char* uuid : {"11111111-2222-3333-4444-555555555555", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"})
        ASSERT_TRUE(succeeded(files().createDirectoryAtPath(temporary / uuid, false)));
    // Two UUID-named folders leave openAt no single app folder to choose, so it answers an error
    // instead of picking one.
    EXPECT_TRUE(AppContainer::openAt(temporary.path()).isError());
}

TEST(AppContainer, installing_a_bundle_replaces_the_previous_one_and_keeps_the_data) {
    tw::test::TemporaryDirectory temporary;
    // Makes a container the current one for the rest of the test, which is what gives
    // Bundle::mainBundle a value.
    tw::test::CurrentAppContainer container;
    std::string second = temporary / "second";
    ASSERT_TRUE(succeeded(files().createDirectoryAtPath(second, false)));
    // The second source holds only an Info.plist, so installing it must leave no www folder behind
    // from the first.
    ASSERT_TRUE(succeeded(
        PropertyList::writeToFile(Dictionary {{"CFBundleIdentifier", "com.example.second"}}, second + "/Info.plist")));

    ASSERT_TRUE(succeeded(container->installBundle(makeBundleSource(temporary, "first", "com.example.first"))));
    // unused is an empty file, not a folder. It is later offered as a bundle to show that a failed
    // install leaves the installed bundle in place.
    temporary.write("unused", "");
    std::string saved = container->documentsDirectory() + "/saved";
    ASSERT_TRUE(succeeded(files().createFileAtPath(saved, std::vector<std::uint8_t> {1})));
    EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), "com.example.first");
    EXPECT_TRUE(files().fileExistsAtPath(container->bundlePath() + "/www/index.html"));

    ASSERT_TRUE(succeeded(container->installBundle(second)));
    EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), "com.example.second");
    EXPECT_FALSE(files().fileExistsAtPath(container->bundlePath() + "/www"));
    // The Documents data survives the reinstall, and home still holds exactly the standard four
    // entries.
    EXPECT_TRUE(files().fileExistsAtPath(saved));
    EXPECT_EQ(files().contentsOfDirectoryAtPath(container->homeDirectory()).value(),
        (std::vector<std::string> {"Documents", "Library", "Tamberwhisk.app", "tmp"}));

    // Installing a plain file must fail, and the main bundle must stay the second one.
    EXPECT_TRUE(container->installBundle(temporary / "unused").isError());
    EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), "com.example.second");
}

TEST(AppContainer, search_paths_come_from_the_current_container) {
    // With no current container there is no main bundle, and search paths come back empty rather
    // than pointing anywhere.
    EXPECT_EQ(AppContainer::current(), nullptr);
    EXPECT_TRUE(
        platform::searchPathForDirectoriesInDomains(SearchPathDirectory::Documents, platform::UserDomainMask, true)
            .empty());
    EXPECT_EQ(Bundle::mainBundle(), nullptr);

    tw::test::CurrentAppContainer container;
    std::string home = container->homeDirectory();
    struct Case {
        SearchPathDirectory directory;
        unsigned domains;
        bool expandTilde;
        std::vector<std::string> expected;
    };
    // Caches is found under a mask that includes the user domain, while the system domain alone
    // gives nothing. Without tilde expansion the path is given relative to ~.
    const Case cases[] = {
        {SearchPathDirectory::Documents, platform::UserDomainMask, true, {home + "/Documents"}},
        {SearchPathDirectory::Library, platform::UserDomainMask, true, {home + "/Library"}},
        {SearchPathDirectory::Caches, platform::AllDomainsMask, true, {home + "/Library/Caches"}},
        {SearchPathDirectory::Documents, platform::UserDomainMask, false, {"~/Documents"}},
        {SearchPathDirectory::Documents, platform::SystemDomainMask, true, {}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(
            platform::searchPathForDirectoriesInDomains(row.directory, row.domains, row.expandTilde), row.expected);
    EXPECT_EQ(platform::homeDirectory(), home);
    // The temporary directory ends with a slash, unlike the home directory.
    EXPECT_EQ(platform::temporaryDirectory(), home + "/tmp/");
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), container->bundlePath());
}

TEST(Bundle, finds_resources_by_name_type_and_folder) {
    tw::test::TemporaryDirectory temporary;
    auto bundle = Bundle::bundleWithPath(makeBundleSource(temporary, "App.app", "com.example.app"));
    ASSERT_NE(bundle, nullptr);
    temporary.write("App.app/sounds/beep.caf", "");
    temporary.write("outside.txt", "");
    const std::string root = bundle->bundlePath();

    struct Case {
        const char* name;
        const char* type;
        const char* directory;
        std::optional<std::string> expected;
    };
    // The type may be given with or without its dot, and the folder with or without a trailing
    // slash. The name may carry its extension or a folder. An empty name, a wrong type, a file
    // sought in the wrong folder, and any path with ".." give no result, even one that would lead
    // back inside the bundle.
    const Case cases[] = {
        {"index", "html", "www", root + "/www/index.html"},
        {"index.html", "", "www", root + "/www/index.html"},
        {"index", ".html", "www/", root + "/www/index.html"},
        {"www/index", "html", "", root + "/www/index.html"},
        {"beep", "caf", "sounds", root + "/sounds/beep.caf"},
        {"Trellis", "plist", "", root + "/Trellis.plist"},
        {"www", "", "", root + "/www"},
        {"index", "htm", "www", std::nullopt},
        {"index", "html", "", std::nullopt},
        {"", "html", "www", std::nullopt},
        {"../outside", "txt", "", std::nullopt},
        {"outside", "txt", "..", std::nullopt},
        {"index", "html", "www/../www", std::nullopt},
    };
    for (const Case& row : cases)
        EXPECT_EQ(bundle->pathForResource(row.name, row.type, row.directory), row.expected)
            << row.name << " " << row.type << " " << row.directory;
    // Called without a folder, the lookup searches the bundle root.
    EXPECT_EQ(bundle->pathForResource("Trellis", "plist"), root + "/Trellis.plist");
    EXPECT_EQ(bundle->resourcePath(), root);
}

TEST(Bundle, info_dictionary_comes_from_Info_plist) {
    tw::test::TemporaryDirectory temporary;
    // The trailing slash on the given path does not appear in bundlePath.
    auto bundle = Bundle::bundleWithPath(makeBundleSource(temporary, "App.app", "com.example.app") + "/");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->bundlePath(), temporary / "App.app");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion"), Value("1.0"));
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("UIApplicationExitsOnSuspend").isNull());
    // The info dictionary holds exactly the two keys that makeBundleSource wrote.
    EXPECT_EQ(bundle->infoDictionary().size(), 2u);

    // A truncated Info.plist still yields a bundle, with an empty info dictionary and no
    // identifier. A missing folder or a path to a file gives null instead.
    temporary.write("Broken.app/Info.plist", "<plist><dict><key>");
    auto broken = Bundle::bundleWithPath(temporary / "Broken.app");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->infoDictionary().empty());
    EXPECT_EQ(broken->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(Bundle::bundleWithPath(temporary / "Missing.app"), nullptr);
    EXPECT_EQ(Bundle::bundleWithPath(temporary / "Broken.app/Info.plist"), nullptr);
}
