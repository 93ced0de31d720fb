#pragma once
// MedleyConfigStore — the process-wide owner of the mediation configurations,
// one per application key. It hands out a configuration that is loaded or
// being loaded, or starts a fetch: it waits until the configuration service's
// host is reachable (checking again every 10 seconds while it is not),
// downloads the document, keeps it as "system.dat" in the documents folder
// (replaced atomically, before it is parsed) and parses it into the
// configuration. A download that fails (refused, broken off, an HTTP status
// outside 200-299, a body over MaximumBodySize) parses the stored copy
// instead, or, when there is none, the copy shipped in the bundle ("system").
//
// One fetch runs at a time for the whole store. Failures to set up the
// reachability check or the connection reach the configuration's delegates
// (code 10); download failures never do, and when no copy parses the
// configuration simply stays without data.
//
// Main thread only. The store is held by sharedStore() for the life of the
// process (resetStore() replaces it with an empty one); its reachability
// check, connection and check-back timer call back into it weakly.

#include "medley/internal/MDNetworkReachabilityWrapper.h"
#include "medley/internal/MedleyConfig.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/foundation/Timer.h"
#include "platform/net/URLConnection.h"

#include "platform/net/URLRequest.h"
#include <chrono>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class MedleyConfigStore : public platform::Object,
                          public MDNetworkReachabilityDelegate,
                          public platform::URLConnectionDelegate {
public:
    static constexpr std::string_view StoredCopyName = "system.dat";
    static constexpr std::string_view ShippedCopyName = "system";
    // How long an unreachable configuration host waits before it is checked again.
    static constexpr platform::Duration ReachabilityCheckBackDelay = std::chrono::seconds(10);
    // The most of a downloaded document kept in memory (and so stored); a
    // longer body counts as a failed download.
    static constexpr std::size_t MaximumBodySize = 1024 * 1024;

    static std::shared_ptr<MedleyConfigStore> sharedStore();
    // Replaces the shared store, if there is one, with a new empty one; the
    // old one's fetch stops.
    static void resetStore();

    MedleyConfigStore() = default;
    ~MedleyConfigStore() override;

    // The configuration for appKey: one already handed out (when it has its
    // data, delegate hears medleyConfigDidReceiveConfig on a later turn;
    // otherwise delegate is told when its fetch ends), else a new fetch's.
    std::shared_ptr<MedleyConfig> getConfig_delegate(
        const std::string& appKey, const std::shared_ptr<MedleyConfigDelegate>& delegate);
    // A fresh download for appKey. None when another fetch runs, or when the
    // reachability check cannot be set up (the delegate has been told).
    std::shared_ptr<MedleyConfig> fetchConfig_delegate(
        const std::string& appKey, const std::shared_ptr<MedleyConfigDelegate>& delegate);

    // The stored copy's path (logs the receive buffer); empty without an app container.
    std::string path() const;

    // The idle time-out of a download; the URL loading default unless set.
    platform::Duration downloadTimeout() const { return downloadTimeout_; }
    void setDownloadTimeout(platform::Duration timeout) { downloadTimeout_ = timeout; }

    const std::shared_ptr<MDNetworkReachabilityWrapper>& reachability() const { return reachability_; }
    const std::shared_ptr<platform::URLConnection>& connection() const { return connection_; }
    bool isFetching() const { return fetchingConfig_ != nullptr; }

    // Reachability of the configuration host.
    void reachabilityBecameReachable(MDNetworkReachabilityWrapper& wrapper) override;
    void reachabilityNotReachable(MDNetworkReachabilityWrapper& wrapper) override;

    // The download.
    void connection_didReceiveResponse(
        platform::URLConnection& connection, const std::shared_ptr<const platform::URLResponse>& response) override;
    void connection_didReceiveData(platform::URLConnection& connection, const platform::Bytes& data) override;
    void connection_didFailWithError(platform::URLConnection& connection, const platform::Error& error) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;

private:
    bool checkReachability();
    void checkBack();
    void startFetchingAssumingReachable();
    void failedFetchingWithError(const platform::Error& error);
    void finishedFetching();
    void loadLocalData();
    // Ends the running fetch and parses data into the configuration it was for.
    void finishWithDocument(const std::optional<platform::Bytes>& data);
    // Cancels the download and falls back to the copies.
    void abandonDownload();

    std::map<std::string, std::shared_ptr<MedleyConfig>> configs_;
    std::shared_ptr<MedleyConfig> fetchingConfig_;
    std::shared_ptr<MDNetworkReachabilityWrapper> reachability_;
    std::shared_ptr<platform::URLConnection> connection_;
    std::optional<platform::Bytes> receivedData_;
    std::shared_ptr<platform::Timer> checkBackTimer_;
    platform::Duration downloadTimeout_ = platform::URLRequest::defaultTimeoutInterval;
};
