#pragma once
// MedleyView — the banner view that rotates ads from the mediation networks.
// Placed in a view tree with a MedleyDelegate, it fetches the configuration
// for the delegate's application key (MedleyConfigStore), chooses a network
// (by weight for the first request of a cycle, by priority for rollovers),
// creates that network's adapter and asks it for a banner, shows the banner
// (with the configured transition) and pings the metrics service, requests a
// fresh banner on the configured refresh timer, and rolls over to the next
// network when one fails, after checking that the device is online. Every
// outcome reaches the delegate; every refusal and failure as one
// medleyDidFailToReceiveAd_usingBackup with the error kept in lastError.
//
// Request states: idle, requesting (an adapter's getAd is outstanding),
// rolling over (waiting for the online check). An adapter may report its
// result from within getAd or on a later turn; a result from an adapter that
// is no longer the current one, or that already reported, is stale and
// ignored. Nothing here is re-entered by a result: a rollover waits for the
// online check, which always answers on a later turn.
//
// Ownership: the delegate is weak; the view owns its configuration, its
// current and previous adapter, its pending adapters, its refresh timer and
// its online check, whose callbacks hold the view weakly (so the timer never
// keeps a removed view alive). Leaving its container stops the refresh timer
// for good; only a new configuration starts one again. The view keeps itself
// alive while it tells its delegate, so the delegate may drop it then.
//
// Made with std::make_shared, then initWithDelegate (requestMedleyViewWithDelegate
// does both and starts the configuration fetch). Main thread; requestFreshAd
// and rollOver move to the main loop when called from another thread.

#include "medley/internal/MDNetworkReachabilityWrapper.h"
#include "medley/internal/MedleyConfig.h"
#include "medley/internal/MedleyDelegate.h"
#include "platform/core/Error.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class MedleyAdNetworkAdapter;
class MedleyAdNetworkConfig;
class MedleyConfigStore;

// The programming error of making a rotation view without a delegate.
class MedleyIncompleteDelegateException : public std::logic_error {
public:
    static constexpr std::string_view Name = "MedleyIncompleteDelegateException";
    static constexpr std::string_view Reason = "MedleyDelegate must implement viewControllerForPresentingModalView";
    MedleyIncompleteDelegateException() : std::logic_error(std::string(Reason)) {}
    std::string_view name() const { return Name; }
    std::string_view reason() const { return Reason; }
};

class MedleyView : public platform::View, public MedleyConfigDelegate, public MDNetworkReachabilityDelegate {
public:
    // The subview that is the banner on screen.
    static constexpr int BannerTag = 1000;
    // The least time between two ad requests, in single precision as the
    // system holds it (it compares as 4.900000095367432 seconds).
    static constexpr float MinimumRequestInterval = 4.9f;
    // A configuration fetch is tried at most this often.
    static constexpr int MaximumConfigFetchAttempts = 3;
    // The host whose reachability tells that the device is online before a rollover.
    static constexpr std::string_view RollOverCheckHost = "www.google.com";
    static constexpr double TransitionDuration = 1.0;
    static constexpr std::string_view TransitionAnimationID = "MedleyAdTransition";

    // A frame of (0, 0, 320, 50), a clear background, subviews clipped.
    MedleyView();
    ~MedleyView() override;

    // A view for delegate, fetching its configuration. Throws
    // MedleyIncompleteDelegateException without a delegate.
    static std::shared_ptr<MedleyView> requestMedleyViewWithDelegate(const std::shared_ptr<MedleyDelegate>& delegate);
    // Stores the delegate, takes the shared configuration store and follows
    // the application's activity. Once, right after make_shared.
    virtual void initWithDelegate(std::weak_ptr<MedleyDelegate> delegate);

    // Loads (or forces a fresh download of) delegate's configuration ahead of
    // any view; one at a time.
    static void startPreFetchingConfigurationDataWithDelegate(const std::shared_ptr<MedleyDelegate>& delegate);
    static void updateMedleyConfigWithDelegate(const std::shared_ptr<MedleyDelegate>& delegate);

    // Asks for a new banner now; refusals reach the delegate with codes 80,
    // 90, 140, 100 and 110, checked in that order.
    void requestFreshAd();
    // Moves on to the next network by priority, unless new requests are ignored.
    void rollOver();
    // Stops the refresh timer and fetches the configuration again.
    void updateMedleyConfig();

    void ignoreAutoRefreshTimer() { ignoreAutoRefreshTimer_ = true; }
    void doNotIgnoreAutoRefreshTimer() { ignoreAutoRefreshTimer_ = false; }
    bool isIgnoringAutoRefreshTimer() const { return ignoreAutoRefreshTimer_; }
    void ignoreNewAdRequests() { ignoreNewAdRequests_ = true; }
    void doNotIgnoreNewAdRequests() { ignoreNewAdRequests_ = false; }
    bool isIgnoringNewAdRequests() const { return ignoreNewAdRequests_; }

    // Whether a banner is shown (a subview tagged BannerTag).
    bool adExists() const;
    std::optional<std::string> mostRecentNetworkName() const;
    // The current adapter's banner size; 320 by 50 without one.
    platform::Size actualAdSize() const;
    void rotateToOrientation(int orientation);

    std::shared_ptr<MedleyDelegate> delegate() const { return delegate_.lock(); }
    // Also hands the delegate to the current and the previous adapter.
    void setDelegate(std::weak_ptr<MedleyDelegate> delegate);

    bool showingModalView() const { return showingModalView_; }
    void setShowingModalView(bool showing) { showingModalView_ = showing; }

    // State, for the application and its tests.
    const std::shared_ptr<MedleyConfig>& config() const { return config_; }
    const std::vector<std::shared_ptr<MedleyAdNetworkConfig>>& prioritizedAdNetCfgs() const {
        return prioritizedAdNetCfgs_;
    }
    double totalPercent() const { return totalPercent_; }
    bool isRequesting() const { return requesting_; }
    bool isAppInactive() const { return appInactive_; }
    const std::shared_ptr<MedleyAdNetworkAdapter>& currAdapter() const { return currAdapter_; }
    const std::shared_ptr<MedleyAdNetworkAdapter>& lastAdapter() const { return lastAdapter_; }
    const std::map<std::int32_t, std::shared_ptr<MedleyAdNetworkAdapter>>& pendingAdapters() const {
        return pendingAdapters_;
    }
    const std::shared_ptr<platform::Timer>& refreshTimer() const { return refreshTimer_; }
    const std::optional<platform::Error>& lastError() const { return lastError_; }
    const std::shared_ptr<MDNetworkReachabilityWrapper>& rollOverReachability() const { return rollOverReachability_; }
    int configFetchAttempts() const { return configFetchAttempts_; }
    // Test hook: fixed darts for the weighted choice, used in turn.
    const std::vector<double>& testDarts() const { return testDarts_; }
    void setTestDarts(std::vector<double> darts) {
        testDarts_ = std::move(darts);
        testDartIndex_ = 0;
    }

    // Results of the adapters' requests.
    virtual void adapter_didReceiveAdView(MedleyAdNetworkAdapter& adapter, const std::shared_ptr<platform::View>& view);
    // No banner will come; the error is a MedleyError, the network's own, or none.
    virtual void adapter_didFailAd(MedleyAdNetworkAdapter& adapter, std::optional<platform::Error> error);
    // The adapter filled its request without producing a banner view.
    virtual void adapterDidFinishAdRequest(MedleyAdNetworkAdapter& adapter);

    // Banners on screen: view becomes the banner, animated in as the
    // configuration says (the first one at once); replaceBannerViewWith is the same.
    void transitionToView(const std::shared_ptr<platform::View>& view);
    void replaceBannerViewWith(const std::shared_ptr<platform::View>& view) { transitionToView(view); }
    void newAdAnimationDidStopWithAnimationID_finished_context(
        const std::string& animationID, bool finished, const std::shared_ptr<platform::View>& outgoing);

    // Metric pings for the network entry nid of type netType.
    void reportExImpression_netType(const std::string& nid, int netType);
    void reportExClick_netType(const std::string& nid, int netType);
    void metricPing_nid_netType(const platform::URL& base, const std::string& nid, int netType);

    // The first touch on each adapter's banner is reported as a click.
    bool pointInside_withEvent(platform::Point point, const platform::Event* event) override;
    // A touch event; no event is no touch.
    static bool _isEventATouch30(const platform::Event* event);

    // The configuration's callbacks.
    void medleyConfigDidReceiveConfig(MedleyConfig& config) override;
    void medleyConfigDidFail_error(MedleyConfig& config, const platform::Error& error) override;
    std::optional<platform::URL> medleyConfigURL() override;

    // The online check before a rollover.
    void reachabilityBecameReachable(MDNetworkReachabilityWrapper& wrapper) override;
    void reachabilityNotReachable(MDNetworkReachabilityWrapper& wrapper) override;

protected:
    void willMoveToSuperview(platform::View* newSuperview) override;

private:
    std::shared_ptr<MedleyView> self();
    std::shared_ptr<MedleyConfigStore> configStore() const { return configStore_.lock(); }
    bool isOnOwnerThread() const { return std::this_thread::get_id() == ownerThread_; }

    void startGetConfig();
    void attemptFetchConfig();
    void buildPrioritizedAdNetCfgsAndMakeRequest();
    void makeAdRequest(bool isFirstRequest);
    std::shared_ptr<MedleyAdNetworkConfig> nextNetworkCfgByPercent();
    std::shared_ptr<MedleyAdNetworkConfig> nextNetworkCfgByPriority();
    double nextDart();
    void timerRequestFreshAd();
    bool canRefresh() const;
    // Seconds since the last adapter request; none before the first.
    std::optional<double> secondsSinceLastRequest() const;
    void startRefreshTimer(double interval);
    void stopRefreshTimer();
    void dropRollOverReachability();

    // Takes adapter out of the pending adapters. Whether its result counts:
    // it is the current adapter and has not answered before.
    // holder keeps the stored adapter alive until the result has been handled.
    bool adRequestReturnsForAdapter(MedleyAdNetworkAdapter& adapter, std::shared_ptr<MedleyAdNetworkAdapter>& holder);

    void notifyDelegateOfErrorWithCode_description(std::int64_t code, std::string description);
    void notifyDelegateOfError(const platform::Error& error);
    void notifyDelegateOfAnimationLater();

    std::weak_ptr<MedleyDelegate> delegate_;
    std::shared_ptr<MedleyConfig> config_;
    std::vector<std::shared_ptr<MedleyAdNetworkConfig>> prioritizedAdNetCfgs_;
    double totalPercent_ = 0;
    bool ignoreAutoRefreshTimer_ = false;
    bool ignoreNewAdRequests_ = false;
    bool appInactive_ = false;
    bool showingModalView_ = false;
    bool requesting_ = false;
    std::shared_ptr<MedleyAdNetworkAdapter> currAdapter_;
    std::shared_ptr<MedleyAdNetworkAdapter> lastAdapter_;
    bool currAdapterAnswered_ = false;
    // On the loop's monotonic clock, so that the 4.9-second rule is exact.
    std::optional<platform::Duration> lastRequestUptime_;
    std::map<std::int32_t, std::shared_ptr<MedleyAdNetworkAdapter>> pendingAdapters_;
    std::shared_ptr<platform::Timer> refreshTimer_;
    std::weak_ptr<MedleyAdNetworkAdapter> lastNotifyAdapter_;
    std::optional<platform::Error> lastError_;
    std::weak_ptr<MedleyConfigStore> configStore_;
    std::shared_ptr<MDNetworkReachabilityWrapper> rollOverReachability_;
    int configFetchAttempts_ = 0;
    std::vector<double> testDarts_;
    std::size_t testDartIndex_ = 0;
    std::thread::id ownerThread_ = std::this_thread::get_id();
};
