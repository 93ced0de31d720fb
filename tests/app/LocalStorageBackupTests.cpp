// The page's localStorage kept through the app's local storage backup, from
// page JavaScript on the launched app: written, backed up as the app resigns
// active, wiped from the library as the system may do, and back at the next load.

#include "tests/app/AppFixture.h"

#include "platform/foundation/FileManager.h"
#include "platform/ui/Application.h"
#include "platform/web/LocalStorageDatabase.h"
#include "trellis/TRLLocalStorage.h"

#include <gmock/gmock.h>

namespace {

using tw::test::AppTest;

class LocalStorageBackupTest : public AppTest {
protected:
    LocalStorageBackupTest() {
        writeStartPage(pageWith(""));
        launch();
        store = container->cachesDirectory() + "/file__0.localstorage";
        backup = container->documentsDirectory() + "/Backups/localstorage.appdata.db";
    }

    // The item as the backup file holds it.
    std::optional<std::u16string> backedUp(const std::u16string& key) const {
        auto items = platform::LocalStorageDatabase(backup).readItems();
        if (items.isError())
            return std::nullopt;
        auto found = items.value().find(key);
        if (found == items.value().end())
            return std::nullopt;
        return found->second;
    }

    std::string store;
    std::string backup;
};

} // namespace

TEST_F(LocalStorageBackupTest, the_host_puts_the_backup_between_the_web_view_and_itself) {
    auto plugin = std::dynamic_pointer_cast<TRLLocalStorage>(host()->pluginObjects().at("TRLLocalStorage"));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(webView()->delegate().lock().get(), static_cast<platform::WebViewDelegate*>(plugin.get()));
    EXPECT_EQ(plugin->webviewDelegate().lock().get(), static_cast<platform::WebViewDelegate*>(host().get()));
    EXPECT_TRUE(platform::FileManager::defaultManager().fileExistsAtPath(container->documentsDirectory() + "/Backups"));
}

TEST_F(LocalStorageBackupTest, local_storage_survives_a_wipe_between_resigning_and_the_next_load) {
    // Set and resigned in the same turn: the change must reach the store before the copy.
    evaluate("localStorage.setItem('level', '7');");
    device.automation.resignActive();
    run(1);
    EXPECT_TRUE(logged("Backed up: localStorage database"));
    EXPECT_EQ(backedUp(u"level"), u"7");
    EXPECT_EQ(platform::Application::sharedApplication().backgroundTaskCount(), 0U);

    ASSERT_TRUE(platform::FileManager::defaultManager().removeItemAtPath(store).hasValue());
    evaluate("window.before = true; location.reload();");
    run(2);
    EXPECT_EQ(evaluate("typeof window.before"), "undefined") << "a new document";
    EXPECT_TRUE(logged("Restored: localStorage database"));
    EXPECT_EQ(evaluate("localStorage.getItem('level')"), "7");
}

TEST_F(LocalStorageBackupTest, termination_waits_for_its_backup) {
    evaluate("localStorage.setItem('level', '9');");
    device.automation.terminate();
    // No turn of the loop has run since: the copy is already there.
    EXPECT_EQ(backedUp(u"level"), u"9");
    EXPECT_EQ(loggedCount("Backed up: localStorage database"), 1);
}
