/*
 * Implements the backup plugin. runCopies turns backupInfo_ into plain Store values and hands them
 * to the serial queue. There copyStores copies each out-of-date store with copyFrom_to, and
 * finishCopies then reloads storage areas after a restore and reports each outcome to the page.
 * Copies start from the page's actions, from resign-active and termination (through startBackup,
 * under a background task), and from the web view's load start. For the load start the plugin sits
 * in as the web view's delegate and forwards every delegate call to the one it displaced.
 */
#include "trellis/TRLLocalStorage.h"

#include "platform/core/Error.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NumericCompare.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathContainment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/web/LocalStorageDatabase.h"
#include "platform/web/StorageArea.h"
#include "trellis/TRLPluginResult.h"

#include <cerrno>
#include <cstdio>

namespace {

// The parent is found by text alone: "a/b/c" gives "a/b", "/x" gives "/", and "name" with no slash
// gives "."; links and ".." are not resolved.
std::string parentFolder(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh name in folder for a copy on its way in or out.
std::string stagingPath(const std::string& folder) {
    // For folder "/" the prefix is empty, so the result is "/.<uuid>.bak" rather than
    // "//.<uuid>.bak"; the UUID keeps two stagings in one folder apart.
    return platform::format("%@/.%@.bak", folder == "/" ? "" : folder, platform::UUID::generateString());
}

platform::ErrorOr<void> renamePath(const std::string& from, const std::string& to) {
    // errno is read straight after the failed call, before anything else can change it.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return platform::Error::fromErrno(errno, "move", from);
    return {};
}

// Only text in element 0 counts as a callback identifier; an empty array or a number there gives
// none, so the copies run without an answer.
std::optional<std::string> callbackIdFrom(const platform::Array& arguments) {
    if (arguments.empty() || !arguments[0].isText())
        return std::nullopt;
    return *arguments[0].text();
}

} // namespace

TRLLocalStorage::TRLLocalStorage() : queue_(std::make_unique<platform::SerialQueue>()) {}

// The queue's destructor lets a backup still running finish first.
TRLLocalStorage::~TRLLocalStorage() = default;

void TRLLocalStorage::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLLocalStorage>("TRLLocalStorage");
}

// The table is built once, on first use, from the base plugin's actions plus three. The cast picks
// the two-argument overload, because the name also belongs to the static no-argument version.
const TRLPlugin::ActionTable& TRLLocalStorage::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("backup:withDict:", &TRLLocalStorage::backup);
        actions.add("restore:withDict:", &TRLLocalStorage::restore);
        actions.add("verifyAndFixDatabaseLocations:withDict:",
            static_cast<void (TRLLocalStorage::*)(platform::Array&, platform::Dictionary&)>(
                &TRLLocalStorage::verifyAndFixDatabaseLocations));
        return actions;
    }();
    return table;
}

void TRLLocalStorage::initWithWebView(std::shared_ptr<platform::WebView> webView) {
    TRLPlugin::initWithWebView(webView);

    // shared_from_this needs the plugin to be owned by a shared_ptr already when init runs; the
    // observer holds it weakly and does nothing once it is gone.
    std::weak_ptr<TRLLocalStorage> weak = std::static_pointer_cast<TRLLocalStorage>(shared_from_this());
    platform::NotificationCenter::defaultCenter().addObserver(weak_from_this(),
        std::string(platform::Application::WillResignActiveNotification), [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->onResignActive();
        });

    // All three backups live in the same Backups folder, so making the first one's parent covers
    // them all.
    backupInfo_ = storesForCurrentContainer();
    // A folder that cannot be made now is tried again by every copy, which logs its error line.
    if (!backupInfo_.empty())
        (void)platform::FileManager::defaultManager().createDirectoryAtPath(
            parentFolder(backupInfo_.front()->backup()), true);

    if (webView) {
        webviewDelegate_ = webView->delegate();
        // The aliasing constructor makes the handed-over delegate pointer share ownership with
        // this plugin's shared_ptr. The displaced delegate was saved above, weakly, for
        // forwarding.
        webView->setDelegate(
            std::shared_ptr<platform::WebViewDelegate>(weak.lock(), static_cast<platform::WebViewDelegate*>(this)));
    }
    verifyAndFixDatabaseLocations();
}

std::vector<std::shared_ptr<TRLBackupInfo>> TRLLocalStorage::storesForCurrentContainer() {
    auto library = platform::searchPathForDirectoriesInDomains(
        platform::SearchPathDirectory::Library, platform::UserDomainMask, true);
    auto documents = platform::searchPathForDirectoriesInDomains(
        platform::SearchPathDirectory::Documents, platform::UserDomainMask, true);
    // An empty list here leaves backupInfo_ empty, so every later backup or restore copies nothing
    // and a page callback receives no answer.
    if (library.empty() || documents.empty())
        return {};
    // Compared as numbers, so "10.0" counts as newer than "5.1", which a text comparison would get
    // wrong.
    bool older = platform::compareNumerically(platform::Device::currentDevice().systemVersion(), "5.1") < 0;
    std::string localStorage = library.front() + (older ? "/WebKit/LocalStorage" : "/Caches");
    std::string databases = library.front() + (older ? "/WebKit/Databases" : "/Caches");
    std::string backups = documents.front() + "/" + std::string(BackupsFolderName);
    return {
        std::make_shared<TRLBackupInfo>(
            localStorage + "/file__0.localstorage", backups + "/localstorage.appdata.db", "localStorage database"),
        std::make_shared<TRLBackupInfo>(
            databases + "/Databases.db", backups + "/websqlmain.appdata.db", "websql main database"),
        std::make_shared<TRLBackupInfo>(databases + "/file__0", backups + "/websqldbs.appdata.db", "websql databases"),
    };
}

platform::ErrorOr<void> TRLLocalStorage::copyFrom_to(const std::string& source, const std::string& destination) {
    const auto& files = platform::FileManager::defaultManager();
    if (!files.fileExistsAtPath(source))
        return platform::Error::withDescription(
            std::string(ErrorDomain), 1, platform::format("%@ file does not exist.", source));

    // Copied beside the destination first, so that the rename below stays on
    // one file system and a failed copy never touches the destination.
    std::string folder = parentFolder(destination);
    if (auto created = files.createDirectoryAtPath(folder, true); created.isError())
        return created;
    std::string staged = stagingPath(folder);
    // A store whose engine keeps recent changes in a log beside it is read
    // through SQLite, so the copy has them.
    auto copied = platform::LocalStorageDatabase::hasWriteAheadLog(source)
        ? platform::LocalStorageDatabase::copySnapshot(source, staged)
        : files.copyItemAtPath(source, staged);
    if (copied.isError()) {
        (void)files.removeItemAtPath(staged);
        return copied;
    }
    // A log left beside a missing store belongs to no store: it must not be
    // read into the one put in its place.
    if (!files.fileExistsAtPath(destination)) {
        (void)files.removeItemAtPath(destination + "-wal");
        (void)files.removeItemAtPath(destination + "-shm");
    }

    // Both flags stay false for a missing path. A file replacing a folder, or a folder replacing a
    // file, also takes the step-aside path below.
    bool stagedIsFolder = false;
    bool destinationIsFolder = false;
    files.fileExistsAtPath(staged, &stagedIsFolder);
    bool destinationExists = files.fileExistsAtPath(destination, &destinationIsFolder);
    // Example: a staged file with a destination file, or with no destination at all, is settled by
    // this single rename.
    if (!stagedIsFolder && !destinationIsFolder) {
        // One rename replaces a file atomically.
        if (auto renamed = renamePath(staged, destination); renamed.isError()) {
            (void)files.removeItemAtPath(staged);
            return renamed;
        }
        return {};
    }
    // A folder cannot be renamed over another: the old one steps aside first
    // and comes back if the new one cannot take its place.
    std::string aside;
    // With no destination, aside stays empty and the staged folder is simply renamed into place.
    if (destinationExists) {
        aside = stagingPath(folder);
        if (auto moved = renamePath(destination, aside); moved.isError()) {
            (void)files.removeItemAtPath(staged);
            return moved;
        }
    }
    if (auto renamed = renamePath(staged, destination); renamed.isError()) {
        // The old destination is put back; if that rename fails as well, it stays under its hidden
        // staging name.
        if (!aside.empty())
            (void)renamePath(aside, destination);
        (void)files.removeItemAtPath(staged);
        return renamed;
    }
    // The old folder is deleted only after the new one is in place. A failed delete leaves a
    // hidden .bak entry in folder.
    if (!aside.empty())
        (void)files.removeItemAtPath(aside);
    return {};
}

void TRLLocalStorage::backup(platform::Array& arguments, platform::Dictionary&) {
    runCopies(Direction::Backup, callbackIdFrom(arguments), false);
}

void TRLLocalStorage::restore(platform::Array& arguments, platform::Dictionary&) {
    runCopies(Direction::Restore, callbackIdFrom(arguments), false);
}

void TRLLocalStorage::runCopies(Direction direction, std::optional<std::string> callbackId, bool wait) {
    // The page's latest changes reach the files first: a backup copies them,
    // and a restore must not find the store older than it is.
    platform::StorageArea::synchronizeAll();
    // The paths are copied into plain values, so the queued work reads no TRLBackupInfo objects
    // that the main thread also uses.
    std::vector<Store> stores;
    for (const auto& info : backupInfo_)
        stores.push_back({info->original(), info->backup(), info->label()});

    if (wait) {
        // The outcomes pass through a shared vector that the queued work fills. waitUntilIdle
        // returns only after that work has run, so reading the vector afterwards is safe.
        auto outcomes = std::make_shared<std::vector<Outcome>>();
        queue_->dispatch(
            [stores = std::move(stores), direction, outcomes] { *outcomes = copyStores(stores, direction); });
        queue_->waitUntilIdle();
        finishCopies(direction, callbackId, *outcomes);
        return;
    }
    // The work holds the plugin weakly: the queue belongs to the plugin, whose
    // last owner must never let go on the queue's own thread.
    std::weak_ptr<TRLLocalStorage> weak = std::static_pointer_cast<TRLLocalStorage>(shared_from_this());
    queue_->dispatch([stores = std::move(stores), direction, callbackId = std::move(callbackId), weak] {
        auto outcomes = copyStores(stores, direction);
        // The outcomes go back to the main loop because finishCopies writes script and reloads
        // storage areas, both main-thread work.
        platform::RunLoop::main()->dispatch([weak, direction, callbackId, outcomes = std::move(outcomes)] {
            if (auto self = weak.lock())
                self->finishCopies(direction, callbackId, outcomes);
        });
    });
}

std::vector<TRLLocalStorage::Outcome> TRLLocalStorage::copyStores(
    const std::vector<Store>& stores, Direction direction) {
    bool backingUp = direction == Direction::Backup;
    // The lock is held until return, across every store's copy.
    auto filesLock = platform::LocalStorageDatabase::lockFiles();
    std::vector<Outcome> outcomes;
    for (const auto& store : stores) {
        const std::string& from = backingUp ? store.original : store.backup;
        const std::string& to = backingUp ? store.backup : store.original;
        // A store that is not newer gets no outcome at all, so a restore in which every backup is
        // older returns an empty list.
        if (!TRLBackupInfo::item_isNewerThanItem(from, to))
            continue;
        Outcome outcome;
        if (auto copied = copyFrom_to(from, to); copied.isError()) {
            // Example: "Error in TRLLocalStorage (websql main database) backup: " followed by the
            // error's description.
            outcome.message = platform::format("Error in TRLLocalStorage (%@) %@: %@", store.label,
                backingUp ? "backup" : "restore", copied.error().localizedDescription());
        } else {
            outcome.succeeded = true;
            outcome.message = platform::format(backingUp ? "Backed up: %@" : "Restored: %@", store.label);
        }
        platform::log(outcome.message);
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

void TRLLocalStorage::finishCopies(
    Direction direction, const std::optional<std::string>& callbackId, const std::vector<Outcome>& outcomes) {
    // One reload is enough however many stores came back; when none did, nothing is reloaded.
    if (direction == Direction::Restore) {
        for (const auto& outcome : outcomes) {
            if (outcome.succeeded) {
                platform::StorageArea::reloadAll();
                break;
            }
        }
    }
    if (!callbackId)
        return;
    // Example: with three outcomes the first two keep the callback and the third releases it; with
    // no outcomes the page is never answered.
    for (std::size_t index = 0; index < outcomes.size(); ++index) {
        const auto& outcome = outcomes[index];
        auto result = TRLPluginResult::resultWithStatus_messageAsString(
            outcome.succeeded ? TRLResultStatus::Ok : TRLResultStatus::Error, outcome.message);
        // The page drops a callback after its first answer unless told to keep it.
        result->setKeepCallbackAsBool(index + 1 < outcomes.size());
        writeJavascript(outcome.succeeded ? result->toSuccessCallbackString(*callbackId)
                                          : result->toErrorCallbackString(*callbackId));
    }
}

void TRLLocalStorage::verifyAndFixDatabaseLocations(platform::Array&, platform::Dictionary&) {
    verifyAndFixDatabaseLocations();
}

// Returns quietly when there is no home folder, no bundle identifier, or no readable dictionary at
// the preferences path.
void TRLLocalStorage::verifyAndFixDatabaseLocations() {
    std::string home = platform::homeDirectory();
    auto bundle = platform::Bundle::mainBundle();
    auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    if (home.empty() || !identifier)
        return;
    std::string preferencesPath = platform::format("%@/Library/Preferences/%@.plist", home, *identifier);
    auto preferences = platform::PropertyList::fromFile(preferencesPath);
    if (preferences.isError() || !preferences.value().isDictionary())
        return;
    // The code works on a copy and writes the whole property list back only when a key changed.
    platform::Dictionary values = *preferences.value().dictionary();

    // Judged by path components with links resolved, never as a text prefix:
    // "<home>2/..." or "<home>/../other" is outside.
    const platform::PathContainment appFolder({home});
    bool hasCaches = false;
    // A file named Caches that is not a folder leaves the flag false, so Library/WebKit is chosen.
    platform::FileManager::defaultManager().fileExistsAtPath(home + "/Library/Caches", &hasCaches);
    std::string replacement = home + (hasCaches ? "/Library/Caches" : "/Library/WebKit");
    bool fixed = false;
    for (std::string_view key : {LocalStorageDatabasePathKey, WebDatabaseDirectoryKey}) {
        const platform::Value* value = values.find(key);
        // A missing or null key is left alone. A value that is not text, such as a number, is
        // treated as outside and replaced.
        if (!value || value->isNull())
            continue;
        if (const auto* path = value->text(); path && appFolder.contains(*path))
            continue;
        // Example: a path left over from an old container folder becomes "<home>/Library/Caches"
        // when that folder exists.
        values.set(std::string(key), platform::Value(replacement));
        fixed = true;
    }
    if (!fixed)
        return;
    auto written = platform::PropertyList::writeToFile(platform::Value(std::move(values)), preferencesPath);
    // The defaults are synchronized even when the write failed.
    platform::log("Fix applied for database locations?: %@", written.hasValue() ? "YES" : "NO");
    (void)platform::UserDefaults::standardUserDefaults()->synchronize();
}

void TRLLocalStorage::onResignActive() { startBackup(false); }

void TRLLocalStorage::onAppTerminate() { startBackup(true); }

void TRLLocalStorage::startBackup(bool wait) {
    // When multitasking support is unknown it counts as none, so no backup starts.
    if (!platform::Device::currentDevice().isMultitaskingSupported().value_or(false))
        return;
    auto& application = platform::Application::sharedApplication();
    // The expiration handler only logs. The task is ended by endTask below, after the copies.
    auto task = application.beginBackgroundTaskWithExpirationHandler(
        [] { platform::log("Background task to backup WebSQL/LocalStorage expired."); });
    runCopies(Direction::Backup, std::nullopt, wait);
    // Queued after the backup, so the task ends once it is done, even when
    // the plugin is gone by then.
    auto endTask = [task] { platform::Application::sharedApplication().endBackgroundTask(task); };
    // With wait the copies have already finished here, so the task ends at once.
    if (wait)
        endTask();
    else
        queue_->dispatch([endTask] { platform::RunLoop::main()->dispatch(endTask); });
}

void TRLLocalStorage::webViewDidStartLoad(platform::WebView& webView) {
    // Every load start restores first and blocks until done, so the page loading next reads the
    // restored files; only then is the displaced delegate told.
    runCopies(Direction::Restore, std::nullopt, true);
    if (auto delegate = webviewDelegate_.lock())
        delegate->webViewDidStartLoad(webView);
}

void TRLLocalStorage::webViewDidFinishLoad(platform::WebView& webView) {
    if (auto delegate = webviewDelegate_.lock())
        delegate->webViewDidFinishLoad(webView);
}

void TRLLocalStorage::webView_didFailLoadWithError(platform::WebView& webView, const platform::Error& error) {
    if (auto delegate = webviewDelegate_.lock())
        delegate->webView_didFailLoadWithError(webView, error);
}

bool TRLLocalStorage::webView_shouldStartLoadWithRequest_navigationType(
    platform::WebView& webView, const platform::URLRequest& request, platform::WebViewNavigationType navigationType) {
    auto delegate = webviewDelegate_.lock();
    // With no displaced delegate left, every load is refused.
    return delegate && delegate->webView_shouldStartLoadWithRequest_navigationType(webView, request, navigationType);
}
