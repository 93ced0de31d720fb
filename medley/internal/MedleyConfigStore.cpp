/*
 * Keeps one configuration per application key and runs at most one fetch at a time, in three
 * stages: a reachability check of the host, a download, then a fallback to the stored or shipped
 * copy. fetchingConfig_ marks the running fetch, and reachability_, connection_, receivedData_ and
 * checkBackTimer_ hold the state of its stages. Control moves through callbacks: a reachable host
 * starts the connection, and an unreachable one arms a timer that calls checkBack(). The
 * connection's callbacks either store and parse the body or fall back through loadLocalData(), and
 * finishedFetching() clears the fetch state.
 */
#include "medley/internal/MedleyConfigStore.h"

#include "medley/internal/MedleyError.h"
#include "medley/internal/MedleyLog.h"
#include "platform/core/LeveledLog.h"
#include "platform/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/net/HTTPURLResponse.h"

#include <string_view>
#include <utility>

namespace {

using platform::LogLevel;

using medley::mediationLog;

// Computed at compile time; names the bare file in the "%s:%d" warnings below.
constexpr const char* ThisFile = medley::sourceFileName(__FILE__);

// sharedStore() and resetStore() both go through this reference, so a replacement is seen by every
// later sharedStore() call.
std::shared_ptr<MedleyConfigStore>& sharedSlot() {
    // Never destroyed: a store torn down during static destruction would
    // cancel its download on a loop that is already gone.
    static auto* store = new std::shared_ptr<MedleyConfigStore>();
    return *store;
}

} // namespace

// Created on the first call; later calls return the same store until resetStore() swaps it.
std::shared_ptr<MedleyConfigStore> MedleyConfigStore::sharedStore() {
    auto& store = sharedSlot();
    if (!store)
        store = std::make_shared<MedleyConfigStore>();
    return store;
}

// Does nothing before the first sharedStore() call; the old store is destroyed only when its last
// holder lets go.
void MedleyConfigStore::resetStore() {
    auto& store = sharedSlot();
    if (store)
        store = std::make_shared<MedleyConfigStore>();
}

// Stops the check-back timer and cancels the download so neither keeps running for a store that is
// gone.
MedleyConfigStore::~MedleyConfigStore() {
    if (checkBackTimer_)
        checkBackTimer_->invalidate();
    if (connection_)
        connection_->cancel();
}

std::shared_ptr<MedleyConfig> MedleyConfigStore::getConfig_delegate(
    const std::string& appKey, const std::shared_ptr<MedleyConfigDelegate>& delegate) {
    auto found = configs_.find(appKey);
    // An unknown key starts a fetch, which may return none.
    if (found == configs_.end())
        return fetchConfig_delegate(appKey, delegate);
    auto config = found->second;
    // Dispatching puts the callback on a later main-loop turn, so the caller has the return value
    // first; the weak pointer skips a delegate released in the meantime.
    if (config->hasConfig()) {
        if (delegate)
            platform::RunLoop::main()->dispatch([weakDelegate = std::weak_ptr<MedleyConfigDelegate>(delegate), config] {
                if (auto live = weakDelegate.lock())
                    live->medleyConfigDidReceiveConfig(*config);
            });
    } else {
        // Still loading: the delegate joins the configuration's list and is told when its fetch
        // ends.
        config->addDelegate(delegate);
    }
    return config;
}

std::shared_ptr<MedleyConfig> MedleyConfigStore::fetchConfig_delegate(
    const std::string& appKey, const std::shared_ptr<MedleyConfigDelegate>& delegate) {
    auto config = std::make_shared<MedleyConfig>(appKey, delegate);
    // A second key asked for while another fetch runs gets none.
    if (fetchingConfig_) {
        mediationLog().write(LogLevel::Warning, "Another fetch is in progress, wait until finished.");
        return nullptr;
    }
    // Set before checkReachability(), which reads the URL from fetchingConfig_.
    fetchingConfig_ = config;
    if (!checkReachability()) {
        fetchingConfig_ = nullptr;
        return nullptr;
    }
    // Recorded only once the check is scheduled; insert_or_assign replaces an earlier
    // configuration for the same key.
    configs_.insert_or_assign(appKey, config);
    return config;
}

// Requires fetchingConfig_ to be set. It reuses an existing wrapper, or makes one for the URL's
// host (empty when there is no URL). On failure it tells the delegates with code 10 and leaves
// clearing the fetch to the caller.
bool MedleyConfigStore::checkReachability() {
    const auto& configURL = fetchingConfig_->configURL();
    mediationLog().write(LogLevel::Debug, "Checking if config is reachable at %@", configURL);
    if (!reachability_) {
        reachability_ = MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate(
            configURL ? configURL->host() : std::string(),
            std::static_pointer_cast<MedleyConfigStore>(shared_from_this()));
        if (!reachability_) {
            fetchingConfig_->notifyDelegatesOfFailure(MedleyError(
                MedleyError::ConfigServerUnreachable, "Error setting up reachability check to config server"));
            return false;
        }
    }
    if (!reachability_->scheduleInCurrentRunLoop()) {
        fetchingConfig_->notifyDelegatesOfFailure(
            MedleyError(MedleyError::ConfigServerUnreachable, "Error scheduling reachability check to config server"));
        // Dropped so that the next check builds a fresh wrapper.
        reachability_ = nullptr;
        return false;
    }
    return true;
}

void MedleyConfigStore::checkBack() {
    // The timer has fired, so the reference is released.
    checkBackTimer_ = nullptr;
    // Nothing to do when the fetch has ended or a check or download is already under way.
    if (!fetchingConfig_ || reachability_ || connection_)
        return;
    // The first check of this fetch succeeded, so the configuration was handed
    // out; one that can no longer be checked is taken back, so that a later
    // request fetches afresh instead of waiting for good.
    if (!checkReachability()) {
        configs_.erase(fetchingConfig_->appKey());
        finishedFetching();
    }
}

void MedleyConfigStore::reachabilityNotReachable(MDNetworkReachabilityWrapper& wrapper) {
    // Only the current wrapper counts; a stale one's callback is ignored.
    if (&wrapper != reachability_.get()) {
        mediationLog().write(
            LogLevel::Warning, "Unrecognized reachability object called not reachable %s:%d", ThisFile, __LINE__);
        return;
    }
    mediationLog().write(LogLevel::Debug, "Config host %@ not (yet) reachable, check back later", wrapper.hostname());
    // Cleared so that checkBack() sees no check under way and starts a new one.
    reachability_ = nullptr;
    if (checkBackTimer_)
        checkBackTimer_->invalidate();
    // Any earlier timer is invalidated first, so one check-back is pending at most; the weak
    // capture keeps the timer from holding the store alive.
    checkBackTimer_ = platform::RunLoop::main()->startOneShot(ReachabilityCheckBackDelay, [weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<MedleyConfigStore>(weak.lock()))
            self->checkBack();
    });
}

void MedleyConfigStore::reachabilityBecameReachable(MDNetworkReachabilityWrapper& wrapper) {
    if (&wrapper != reachability_.get()) {
        mediationLog().write(
            LogLevel::Warning, "Unrecognized reachability object called reachable %s:%d", ThisFile, __LINE__);
        return;
    }
    // The check is over; the download takes its place.
    reachability_ = nullptr;
    startFetchingAssumingReachable();
}

void MedleyConfigStore::startFetchingAssumingReachable() {
    // The fetch may have ended while the callback was queued.
    if (!fetchingConfig_)
        return;
    const auto& configURL = fetchingConfig_->configURL();
    // A request is made only when there is no connection yet and the configuration has a URL.
    if (!connection_ && configURL) {
        platform::URLRequest request(
            *configURL, platform::URLRequestCachePolicy::UseProtocolCachePolicy, downloadTimeout_);
        request.setMaximumResponseBodyLength(MaximumBodySize);
        connection_ = platform::URLConnection::connectionWithRequest_delegate(
            request, std::static_pointer_cast<MedleyConfigStore>(shared_from_this()));
    }
    // A missing URL or a failed connection ends the fetch with code 10.
    if (!connection_) {
        failedFetchingWithError(
            MedleyError(MedleyError::ConfigServerUnreachable, "Error creating connection to config server"));
        return;
    }
    receivedData_ = platform::Bytes();
}

void MedleyConfigStore::connection_didReceiveResponse(
    platform::URLConnection& connection, const std::shared_ptr<const platform::URLResponse>& response) {
    if (&connection != connection_.get()) {
        mediationLog().write(LogLevel::Error, "Unrecognized connection object %s:%d", ThisFile, __LINE__);
        return;
    }
    // Responses that are not HTTP pass through unchecked.
    auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(response);
    // Both ends are accepted: 200 and 299 go on, while 199, 304 or 404 abandon the download.
    if (http && (http->statusCode() < 200 || http->statusCode() > 299)) {
        mediationLog().write(
            LogLevel::Warning, "MedleyConfig: HTTP %d, cancelling %@", http->statusCode(), http->URL());
        abandonDownload();
        return;
    }
    // Emptied on every response, so only the last response's body is kept.
    receivedData_ = platform::Bytes();
}

void MedleyConfigStore::connection_didReceiveData(platform::URLConnection& connection, const platform::Bytes& data) {
    platform::log("didReceiveData");
    if (&connection != connection_.get()) {
        mediationLog().write(LogLevel::Error, "Unrecognized connection object %s:%d", ThisFile, __LINE__);
        return;
    }
    // Data that arrives before any response still gets a buffer.
    if (!receivedData_)
        receivedData_ = platform::Bytes();
    receivedData_->insert(receivedData_->end(), data.begin(), data.end());
}

void MedleyConfigStore::connection_didFailWithError(platform::URLConnection& connection, const platform::Error& error) {
    platform::log("didFailWithError");
    if (&connection != connection_.get()) {
        mediationLog().write(LogLevel::Error, "Unrecognized connection object %s:%d", ThisFile, __LINE__);
        return;
    }
    mediationLog().write(LogLevel::Warning, "MedleyConfig: download failed: %@", error.localizedDescription());
    // Falls back to the copies; the delegates are not told of the failure.
    loadLocalData();
}

void MedleyConfigStore::connectionDidFinishLoading(platform::URLConnection& connection) {
    platform::log("connectionDidFinishLoading");
    if (&connection != connection_.get()) {
        mediationLog().write(LogLevel::Error, "Unrecognized connection object %s:%d", ThisFile, __LINE__);
        return;
    }
    // A finished download with no body is stored and parsed as an empty document.
    auto data = receivedData_.value_or(platform::Bytes());
    // Stored before it is parsed; a write that fails keeps the previous copy whole.
    auto storedPath = path();
    // With no documents folder, the write is replaced by an error, so nothing is written.
    auto written = storedPath.empty()
        ? platform::ErrorOr<void>(platform::Error::withDescription("", 0, "no documents folder"))
        : platform::FileManager::defaultManager().writeFileAtomically(storedPath, data);
    // A failed write is only logged; the downloaded data is still parsed.
    if (written.isError())
        mediationLog().write(LogLevel::Error, "MedleyConfig: cannot store the configuration at %@: %@", storedPath,
            written.error().localizedDescription());
    finishWithDocument(std::move(data));
}

void MedleyConfigStore::abandonDownload() {
    // Cancelled before the fallback; connection_ itself is cleared later by finishedFetching().
    if (connection_)
        connection_->cancel();
    receivedData_.reset();
    loadLocalData();
}

// It reads the stored copy first. The shipped copy is tried only when no file exists at the stored
// path, so a stored file that exists but cannot be read gives no document.
void MedleyConfigStore::loadLocalData() {
    auto& files = platform::FileManager::defaultManager();
    auto storedPath = path();
    std::optional<platform::Bytes> document;
    if (auto stored = files.contentsAtPath(storedPath); stored.hasValue()) {
        document = stored.releaseValue();
    } else if (!files.fileExistsAtPath(storedPath)) {
        auto bundle = platform::Bundle::mainBundle();
        auto shipped = bundle ? bundle->pathForResource(ShippedCopyName, "") : std::nullopt;
        if (shipped)
            if (auto contents = files.contentsAtPath(*shipped); contents.hasValue())
                document = contents.releaseValue();
    }
    // With no document the fetch still ends, and the configuration stays without data.
    finishWithDocument(document);
}

void MedleyConfigStore::finishWithDocument(const std::optional<platform::Bytes>& data) {
    // The fetch ends before the configuration's delegates hear of it, so that
    // they may start another one from their callbacks.
    auto config = fetchingConfig_;
    // config keeps the configuration alive, since finishedFetching() clears fetchingConfig_.
    finishedFetching();
    if (config && data)
        config->parseConfig_error(*data, nullptr);
}

void MedleyConfigStore::failedFetchingWithError(const platform::Error& error) {
    auto config = fetchingConfig_;
    if (config) {
        config->notifyDelegatesOfFailure(error);
        // Removed only while the key still maps to this configuration, so a newer one under the
        // same key stays.
        if (auto found = configs_.find(config->appKey()); found != configs_.end() && found->second == config)
            configs_.erase(found);
    }
    finishedFetching();
}

void MedleyConfigStore::finishedFetching() {
    // Leaves reachability_ and checkBackTimer_ as they are; those are cleared by their own
    // callbacks.
    connection_ = nullptr;
    receivedData_.reset();
    fetchingConfig_ = nullptr;
}

std::string MedleyConfigStore::path() const {
    platform::log("receivedData_=%@", receivedData_);
    // The first Documents folder of the user domain, tilde expanded, e.g.
    // "<documents>/system.dat".
    auto documents = platform::searchPathForDirectoriesInDomains(
        platform::SearchPathDirectory::Documents, platform::UserDomainMask, true);
    if (documents.empty())
        return {};
    return documents.front() + "/" + std::string(StoredCopyName);
}
