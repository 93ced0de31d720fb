#pragma once
// TRLLocalStorage — keeps a copy of the web view's local data (the page's
// localStorage file, the web SQL main database and the web SQL databases
// folder) in Documents/Backups, because the system may purge the library's
// Caches folder where the web view keeps them. When the app resigns active or
// terminates, every store newer than its copy is backed up; when a page starts
// loading, every copy newer than its store is put back. Before the web view
// exists, verifyAndFixDatabaseLocations() points the web view's stored database
// paths back into this app's folder when they lie outside it (an app moved to
// a new folder by an update keeps old paths).
//
// The host creates it with initWithWebView, registers it as "TRLLocalStorage",
// and it stands between the web view and the host for the four delegate calls.
//
// Threads: every copy runs on the plugin's one serial queue, so a backup and a
// restore never overlap. A backup after resigning active runs there under a
// background task while the main thread goes on; termination and the restore
// at a load's start wait for their copies. The copies hold the local-storage
// files' lock (platform::LocalStorageDatabase::lockFiles), and open storage
// areas write their changes out before a copy and read the files again after
// a restore. Everything else, scripts and callbacks included, is main thread.
//
// A copy never loses the previous data: the source is copied beside the
// destination first and renamed over it, so a copy that fails part way leaves
// the destination as it was.

#include "platform/core/ClassRegistry.h"
#include "platform/core/ErrorOr.h"
#include "platform/web/WebView.h"
#include "trellis/TRLBackupInfo.h"
#include "trellis/TRLPlugin.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class SerialQueue;
} // namespace platform

class TRLLocalStorage final : public TRLPlugin, public platform::WebViewDelegate {
public:
    static constexpr std::string_view ErrorDomain = "kTRLLocalStorageErrorDomain";
    static constexpr std::string_view BackupsFolderName = "Backups";
    static constexpr std::string_view LocalStorageDatabasePathKey = "WebKitLocalStorageDatabasePathPreferenceKey";
    static constexpr std::string_view WebDatabaseDirectoryKey = "WebDatabaseDirectory";

    TRLLocalStorage();
    ~TRLLocalStorage() override;

    // Name "TRLLocalStorage"; actions "backup:withDict:", "restore:withDict:"
    // and "verifyAndFixDatabaseLocations:withDict:".
    static void registerClass(platform::ClassRegistry& registry);
    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    // Observes resign-active, makes Documents/Backups, lists the three stores,
    // takes the web view's delegate's place and repairs the database paths.
    void initWithWebView(std::shared_ptr<platform::WebView> webView) override;

    const std::vector<std::shared_ptr<TRLBackupInfo>>& backupInfo() const { return backupInfo_; }
    std::weak_ptr<platform::WebViewDelegate> webviewDelegate() const { return webviewDelegate_; }

    // The three stores of the current app container for the device's system
    // version: Library/Caches from "5.1" on, Library/WebKit/... before.
    static std::vector<std::shared_ptr<TRLBackupInfo>> storesForCurrentContainer();

    // Replaces destination with a copy of source (file or folder), keeping
    // modification dates. Fails with code 1 of ErrorDomain when source is
    // missing; on any failure destination is left as it was. Any thread.
    static platform::ErrorOr<void> copyFrom_to(const std::string& source, const std::string& destination);

    // Copies every store whose original is newer to its backup (restore: every
    // backup that is newer back), logging one line per store copied. With a
    // callback identifier (element 0) each line also goes to the page, as a
    // status 1 or status 9 result, once the copies are done.
    void backup(platform::Array& arguments, platform::Dictionary& options);
    void restore(platform::Array& arguments, platform::Dictionary& options);
    void verifyAndFixDatabaseLocations(platform::Array& arguments, platform::Dictionary& options);
    // Repairs "WebKitLocalStorageDatabasePathPreferenceKey" and
    // "WebDatabaseDirectory" in Library/Preferences/<bundle identifier>.plist:
    // a value outside the app's folder becomes Library/Caches (Library/WebKit
    // when there is no Caches folder). Writes the file only when it changed.
    static void verifyAndFixDatabaseLocations();

    // Without multitasking nothing; otherwise a backup on the queue under a
    // background task. Termination does the same and waits for it.
    void onResignActive();
    void onAppTerminate() override;

    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webView_didFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    bool webView_shouldStartLoadWithRequest_navigationType(platform::WebView& webView,
        const platform::URLRequest& request, platform::WebViewNavigationType navigationType) override;

private:
    enum class Direction { Backup, Restore };
    struct Store {
        std::string original;
        std::string backup;
        std::string label;
    };
    struct Outcome {
        bool succeeded = false;
        std::string message;
    };

    // Queues the copies of one direction; wait: blocks until they are done
    // and finishes on this turn, else finishes on a later turn of the main loop.
    void runCopies(Direction direction, std::optional<std::string> callbackId, bool wait);
    // Runs on the queue: the copies in store order, each line logged.
    static std::vector<Outcome> copyStores(const std::vector<Store>& stores, Direction direction);
    void finishCopies(
        Direction direction, const std::optional<std::string>& callbackId, const std::vector<Outcome>& outcomes);
    void startBackup(bool wait);

    std::vector<std::shared_ptr<TRLBackupInfo>> backupInfo_;
    std::weak_ptr<platform::WebViewDelegate> webviewDelegate_;
    std::unique_ptr<platform::SerialQueue> queue_;
};
