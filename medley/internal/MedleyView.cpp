/*
 * Drives one banner view through the mediation cycle. It gets a configuration from the shared
 * store, orders its ad networks by priority, picks one (by a traffic-percentage dart on a cycle's
 * first request, by priority on roll-overs), creates its adapter and asks it for an ad. Adapter
 * callbacks pass through adRequestReturnsForAdapter, which lets only the current, not yet answered
 * adapter count. A received view is animated in by transitionToView, while a failure rolls over to
 * the next network once a reachability check succeeds. pendingAdapters_ keeps at most one
 * in-flight adapter per network type and keeps that type out of the next cycle, while a repeating
 * timer refreshes the ad and impressions and clicks go out as metric pings.
 */
#include "medley/internal/MedleyView.h"

#include "medley/internal/MedleyAdNetworkAdapter.h"
#include "medley/internal/MedleyConfigStore.h"
#include "medley/internal/MedleyError.h"
#include "medley/internal/MedleyLog.h"
#include "medley/internal/MedleyMetricPing.h"
#include "medley/internal/MedleyService.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/LeveledLog.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

using platform::LogLevel;

using medley::mediationLog;

// Short source file name, logged together with __LINE__ by the reachability warnings.
constexpr const char* ThisFile = medley::sourceFileName(__FILE__);

// Whether random() has been seeded by the weighted choice; the transitions
// seed it too but leave the mark alone.
bool randomSeeded = false;

// Seeds random() with the main clock's seconds since 1970, truncated through int64 to its low 32
// bits. Two seedings in the same second therefore give the same sequence.
void seedRandom() {
    auto now = platform::RunLoop::main()->clock().now().secondsSince1970;
    srandom(static_cast<unsigned>(static_cast<std::uint32_t>(static_cast<std::int64_t>(now))));
}

// Builds a log label such as "<SomeAdapter: 0x1234>": the registry's class name, or
// "MedleyAdNetworkAdapter" when none is registered, plus the object's address, so adapters of one
// class can be told apart.
std::string describe(const MedleyAdNetworkAdapter& adapter) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&adapter));
    auto name = platform::ClassRegistry::shared().nameOf(adapter).value_or("MedleyAdNetworkAdapter");
    return platform::format("<%@: %s>", name, address);
}

// An adapter without a network config counts as type 0. It then shares the pendingAdapters_ slot
// of any network whose type is 0.
std::int32_t networkTypeOf(const MedleyAdNetworkAdapter& adapter) {
    return adapter.networkConfig() ? adapter.networkConfig()->networkType() : 0;
}

// An adapter without a network config yields an empty nid, which the metric ping still sends.
std::string nidOf(const MedleyAdNetworkAdapter& adapter) {
    return adapter.networkConfig() ? adapter.networkConfig()->nid() : std::string();
}

// A pointer as the 32 bits that "%x" prints.
std::uint32_t pointerBits(const void* pointer) {
    // Only the low 32 bits survive on 64-bit targets, so two logged pointers can print alike.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// The class-level configuration delegate of the pre-fetching operations.
class PreFetch final : public MedleyConfigDelegate {
public:
    // Allocated once and never deleted, so the shared instance stays valid for as long as the
    // store may call it back.
    static const std::shared_ptr<PreFetch>& shared() {
        static const auto* preFetch = new std::shared_ptr<PreFetch>(std::make_shared<PreFetch>());
        return *preFetch;
    }

    // False (with the warning) when another pre-fetch is under way.
    bool begin(const std::shared_ptr<MedleyDelegate>& delegate, std::string_view warning) {
        // A live delegate marks a pre-fetch in progress. A delegate that has since been destroyed
        // counts as none, so a pre-fetch whose requester went away can be replaced.
        if (delegate_.lock()) {
            mediationLog().write(LogLevel::Warning, warning);
            return false;
        }
        delegate_ = delegate;
        return true;
    }
    void forget() { delegate_.reset(); }

    // The slot is cleared before calling out, so the delegate may start another pre-fetch from
    // inside medleyDidReceiveConfig. It is passed a null view because no MedleyView takes part.
    void medleyConfigDidReceiveConfig(MedleyConfig& config) override {
        mediationLog().write(LogLevel::Debug, "Fetched Ad network config: %@", config.description());
        auto delegate = delegate_.lock();
        forget();
        if (delegate)
            delegate->medleyDidReceiveConfig(nullptr);
    }
    // The delegate hears nothing on failure; only the slot is freed so a later pre-fetch can
    // begin.
    void medleyConfigDidFail_error(MedleyConfig&, const platform::Error& error) override {
        mediationLog().write(LogLevel::Error, "Failed pre-fetching Medley config: %@", error);
        forget();
    }
    // Lets the pre-fetching delegate supply its own configuration address; there is none once that
    // delegate is gone.
    std::optional<platform::URL> medleyConfigURL() override {
        auto delegate = delegate_.lock();
        return delegate ? delegate->medleyConfigURL() : std::nullopt;
    }

private:
    // Weak, so a pre-fetch never keeps the application's delegate alive.
    std::weak_ptr<MedleyDelegate> delegate_;
};

} // namespace

// Default 320 by 50 frame. Clipping hides banners while they slide in from outside the bounds.
MedleyView::MedleyView() : platform::View(platform::Rect(0, 0, 320, 50)) {
    setBackgroundColor(platform::Color::clearColor());
    setClipsToBounds(true);
}

// Cuts every link that could call back into a dying view: its place in the config's delegate list,
// both adapters' delegate and view, the refresh timer and the roll-over reachability check.
MedleyView::~MedleyView() {
    platform::NotificationCenter::defaultCenter().removeObserver(weak_from_this());
    delegate_.reset();
    if (config_)
        config_->removeDelegate(*this);
    config_ = nullptr;
    prioritizedAdNetCfgs_.clear();
    totalPercent_ = 0;
    requesting_ = false;
    for (auto* adapter : {&currAdapter_, &lastAdapter_}) {
        if (*adapter) {
            (*adapter)->setMedleyDelegate({});
            (*adapter)->setMedleyView({});
        }
        *adapter = nullptr;
    }
    lastRequestUptime_.reset();
    pendingAdapters_.clear();
    lastError_.reset();
    stopRefreshTimer();
    dropRollOverReachability();
}

std::shared_ptr<MedleyView> MedleyView::self() { return std::static_pointer_cast<MedleyView>(shared_from_this()); }

// A null delegate throws. The view must be owned by a shared_ptr before initWithDelegate and
// startGetConfig run, because both rely on weak_from_this and self().
std::shared_ptr<MedleyView> MedleyView::requestMedleyViewWithDelegate(const std::shared_ptr<MedleyDelegate>& delegate) {
    if (!delegate)
        throw MedleyIncompleteDelegateException();
    auto view = std::make_shared<MedleyView>();
    view->initWithDelegate(delegate);
    view->startGetConfig();
    return view;
}

// Records the calling thread as owner. The two observers only toggle appInactive_, which
// canRefresh reads before each timer refresh.
void MedleyView::initWithDelegate(std::weak_ptr<MedleyDelegate> delegate) {
    delegate_ = std::move(delegate);
    showingModalView_ = false;
    appInactive_ = false;
    configStore_ = MedleyConfigStore::sharedStore();
    ownerThread_ = std::this_thread::get_id();
    pendingAdapters_.clear();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(weak_from_this(), std::string(platform::Application::WillResignActiveNotification),
        [this](const platform::Notification&) {
            mediationLog().write(LogLevel::Debug, "App become inactive, MedleyView will stop requesting ads");
            appInactive_ = true;
        });
    center.addObserver(weak_from_this(), std::string(platform::Application::DidBecomeActiveNotification),
        [this](const platform::Notification&) {
            mediationLog().write(LogLevel::Debug, "App become active, MedleyView will resume requesting ads");
            appInactive_ = false;
        });
}

// Configuration

void MedleyView::startGetConfig() {
    // No refresh runs until a configuration arrives; medleyConfigDidReceiveConfig starts a new
    // timer.
    stopRefreshTimer();
    // Resets the failure count that medleyConfigDidFail_error compares against
    // MaximumConfigFetchAttempts.
    configFetchAttempts_ = 0;
    auto delegate = delegate_.lock();
    auto store = configStore();
    if (!delegate || !store)
        return;
    auto keep = self();
    // config_ becomes whatever the store returns, possibly null. Callbacks are later accepted only
    // from this object.
    config_ = store->getConfig_delegate(delegate->medleyApplicationKey(), keep);
}

// Forces a fetch. Unlike startGetConfig, a null result leaves the current config_ in place, so a
// failed retry keeps the old configuration.
void MedleyView::attemptFetchConfig() {
    auto delegate = delegate_.lock();
    auto store = configStore();
    if (!delegate || !store)
        return;
    auto keep = self();
    if (auto fetched = store->fetchConfig_delegate(delegate->medleyApplicationKey(), keep))
        config_ = fetched;
}

void MedleyView::updateMedleyConfig() {
    stopRefreshTimer();
    mediationLog().write(LogLevel::Debug, "======== Updating config ========");
    configFetchAttempts_ = 0;
    attemptFetchConfig();
}

std::optional<platform::URL> MedleyView::medleyConfigURL() {
    auto delegate = delegate_.lock();
    return delegate ? delegate->medleyConfigURL() : std::nullopt;
}

void MedleyView::medleyConfigDidReceiveConfig(MedleyConfig& config) {
    // Callbacks from any config other than config_ are ignored, for example one replaced by a
    // later fetch.
    if (&config != config_.get()) {
        mediationLog().write(LogLevel::Warning,
            "MedleyView: getting medleyConfigDidReceiveConfig callback from unknown MedleyConfig object");
        return;
    }
    auto keep = self();
    mediationLog().write(LogLevel::Debug, "Fetched Ad network config: %@", config.description());
    // The delegate hears of the configuration before the ads-off check, so it is told even when no
    // ad will be requested.
    if (auto delegate = delegate_.lock())
        delegate->medleyDidReceiveConfig(this);
    // When ads are off, neither a request nor a refresh timer starts.
    if (config.adsAreOff()) {
        if (auto delegate = delegate_.lock())
            delegate->medleyReceivedNotificationAdsAreOff(*this);
        return;
    }
    // The first request runs on a later main run loop turn, through a weak reference, so it is
    // skipped if the view is gone by then. The timer below starts at once.
    platform::RunLoop::main()->dispatchWeak(
        std::weak_ptr<MedleyView>(keep), [](MedleyView& view) { view.buildPrioritizedAdNetCfgsAndMakeRequest(); });
    // An interval at or below MinimumRequestInterval starts no timer, so auto-refresh never runs
    // more often than requestFreshAd allows.
    if (config.refreshInterval() > static_cast<double>(MinimumRequestInterval))
        startRefreshTimer(config.refreshInterval());
}

void MedleyView::medleyConfigDidFail_error(MedleyConfig& config, const platform::Error& error) {
    // A failure is also accepted while config_ is still null, not only when it matches.
    if (config_ && &config != config_.get()) {
        mediationLog().write(
            LogLevel::Warning, "MedleyView: getting medleyConfigDidFail callback from unknown MedleyConfig object");
        return;
    }
    ++configFetchAttempts_;
    // With a maximum of 3, for example, failures 1 and 2 schedule a retry and the third reports
    // the error to the delegate.
    if (configFetchAttempts_ >= MaximumConfigFetchAttempts) {
        mediationLog().write(LogLevel::Error, "Failed fetching Medley config: %@", error);
        notifyDelegateOfError(error);
        return;
    }
    // The retry runs on the next main run loop turn with no delay, and not at all if the view is
    // gone.
    platform::RunLoop::main()->dispatchWeak(
        weak_from_this(), [](platform::Object& object) { static_cast<MedleyView&>(object).attemptFetchConfig(); });
}

void MedleyView::startPreFetchingConfigurationDataWithDelegate(const std::shared_ptr<MedleyDelegate>& delegate) {
    auto& preFetch = PreFetch::shared();
    // Fetches configuration for an application with no view involved. A null delegate, or a second
    // pre-fetch while one is running, is refused.
    if (!delegate || !preFetch->begin(delegate, "Called startPreFetchingConfig when another fetch is in progress"))
        return;
    // Nothing will call back when the store hands out nothing.
    if (!MedleyConfigStore::sharedStore()->getConfig_delegate(delegate->medleyApplicationKey(), preFetch))
        preFetch->forget();
}

void MedleyView::updateMedleyConfigWithDelegate(const std::shared_ptr<MedleyDelegate>& delegate) {
    auto& preFetch = PreFetch::shared();
    if (!delegate || !preFetch->begin(delegate, "Called updateConfig when another fetch is in progress"))
        return;
    // Same as starting a pre-fetch, but forces the store to fetch rather than hand out what it
    // has.
    if (!MedleyConfigStore::sharedStore()->fetchConfig_delegate(delegate->medleyApplicationKey(), preFetch))
        preFetch->forget();
}

// Request cycles

void MedleyView::buildPrioritizedAdNetCfgsAndMakeRequest() {
    if (!config_)
        return;
    std::vector<std::shared_ptr<MedleyAdNetworkConfig>> list;
    // Networks that already have a request in flight are left out, so no network type ever has two
    // adapters pending.
    for (auto& entry : config_->adNetworkConfigs()) {
        if (pendingAdapters_.contains(entry->networkType())) {
            mediationLog().write(LogLevel::Debug,
                "Already has pending ad request for network type %d, not adding ad network config %@",
                entry->networkType(), entry->description());
            continue;
        }
        list.push_back(entry);
    }
    // Lower priority values come first. The stable sort keeps the configuration's order among
    // equal priorities, which nextNetworkCfgByPriority then follows.
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a->priority() < b->priority(); });
    // The total covers only the networks kept in the list, so the dart's range matches it. For
    // example, with percentages 50, 30 and 20 and the 30 network pending, the total is 70.
    totalPercent_ = std::accumulate(
        list.begin(), list.end(), 0.0, [](double sum, auto& entry) { return sum + entry->trafficPercentage(); });
    prioritizedAdNetCfgs_ = std::move(list);
    // true marks the first request of the cycle, the only one chosen by percentage.
    makeAdRequest(true);
}

void MedleyView::makeAdRequest(bool isFirstRequest) {
    if (prioritizedAdNetCfgs_.empty()) {
        notifyDelegateOfErrorWithCode_description(MedleyError::NoMoreNetworks, "No more ad networks to roll over");
        return;
    }
    // While a modal view shows, the request is dropped silently: no error is reported and
    // requesting_ stays as it was.
    if (showingModalView_) {
        mediationLog().write(LogLevel::Debug, "Modal view is active, not going to request another ad");
        return;
    }
    // A new request cancels any roll-over still waiting on reachability.
    dropRollOverReachability();
    // The new request replaces the running one; the earlier adapter's answer then fails the
    // current-adapter test and is treated as stale.
    if (requesting_)
        mediationLog().write(LogLevel::Debug, "Already requesting ad, will request a new one.");
    requesting_ = true;

    // Roll-overs, and lists whose percentages sum to 0, fall back to priority order.
    auto entry = isFirstRequest && totalPercent_ > 0 ? nextNetworkCfgByPercent() : nextNetworkCfgByPriority();
    if (!entry) {
        notifyDelegateOfErrorWithCode_description(MedleyError::NoMoreNetworks, "No more ad networks to request");
        return;
    }
    auto keep = self();
    auto adapter = entry->adapterClass().allocate();
    adapter->initWithMedleyDelegate_view_config_networkConfig(delegate_, keep, config_, entry);
    // The previous adapter is kept as lastAdapter_ until the banner transition ends, because its
    // view may still be on screen.
    lastAdapter_ = currAdapter_;
    currAdapter_ = adapter;
    currAdapterAnswered_ = false;
    // Removed from the list so a roll-over in this cycle never retries the same network.
    std::erase(prioritizedAdNetCfgs_, entry);
    lastRequestUptime_ = platform::RunLoop::main()->clock().uptime();
    pendingAdapters_.insert_or_assign(entry->networkType(), adapter);
    // The previous adapter of the same network type loses its pendingAdapters_ slot to the new one
    // and is told stopBeingDelegate.
    if (lastAdapter_ && networkTypeOf(*lastAdapter_) == entry->networkType())
        lastAdapter_->stopBeingDelegate();
    // Asked last, after all bookkeeping, so an adapter that answers synchronously already finds
    // itself current and pending.
    adapter->getAd();
}

double MedleyView::nextDart() {
    // Test darts are replayed in order, wrapping to the first, and clamped below the total. With a
    // total of 70, a dart of 80 becomes 69.999.
    if (!testDarts_.empty()) {
        if (testDartIndex_ >= testDarts_.size())
            testDartIndex_ = 0;
        double dart = testDarts_[testDartIndex_];
        if (!(dart < totalPercent_))
            dart = totalPercent_ - 0.001;
        ++testDartIndex_;
        return dart;
    }
    if (!randomSeeded) {
        seedRandom();
        randomSeeded = true;
    }
    // Scales random() by totalPercent_. The largest value random() returns, 2147483647, gives a
    // dart just below the total.
    double r = static_cast<double>(random());
    return (r - 1) / 2147483647.0 * totalPercent_;
}

// Walks the running sum of percentages until the dart falls below it. With 50, 30, 20 and a dart
// of 65, the sums are 50, then 80, so the second entry wins. If no sum exceeds the dart, the last
// entry is used.
std::shared_ptr<MedleyAdNetworkConfig> MedleyView::nextNetworkCfgByPercent() {
    if (prioritizedAdNetCfgs_.empty())
        return nullptr;
    double dart = nextDart();
    double sum = 0;
    auto chosen = prioritizedAdNetCfgs_.back();
    for (auto& entry : prioritizedAdNetCfgs_) {
        sum += entry->trafficPercentage();
        if (dart < sum) {
            chosen = entry;
            break;
        }
    }
    mediationLog().write(LogLevel::Debug, ">>>> By Percent chosen %@ (%@), dart %lf in %lf", chosen->nid(),
        chosen->networkName(), dart, totalPercent_);
    return chosen;
}

std::shared_ptr<MedleyAdNetworkConfig> MedleyView::nextNetworkCfgByPriority() {
    if (prioritizedAdNetCfgs_.empty())
        return nullptr;
    // The front holds the lowest priority value left in the cycle.
    auto chosen = prioritizedAdNetCfgs_.front();
    mediationLog().write(LogLevel::Debug, ">>>> By Priority chosen %@ (%@)", chosen->nid(), chosen->networkName());
    return chosen;
}

std::optional<double> MedleyView::secondsSinceLastRequest() const {
    if (!lastRequestUptime_)
        return std::nullopt;
    // Measured on the uptime clock, so wall-clock changes do not affect it. It is empty before the
    // first request.
    return platform::toSeconds(platform::RunLoop::main()->clock().uptime() - *lastRequestUptime_);
}

void MedleyView::requestFreshAd() {
    // Calls from other threads re-run on the main run loop, if the view still exists.
    if (!isOnOwnerThread()) {
        platform::RunLoop::main()->dispatchWeak(
            weak_from_this(), [](platform::Object& object) { static_cast<MedleyView&>(object).requestFreshAd(); });
        return;
    }
    constexpr double minimum = MinimumRequestInterval;
    auto elapsed = secondsSinceLastRequest();
    // The checks run in this order and only the first that applies is reported, one error per
    // call.
    if (ignoreNewAdRequests_)
        notifyDelegateOfErrorWithCode_description(MedleyError::IgnoringNewAdRequests, "ignoreNewAdRequests flag set");
    else if (requesting_)
        notifyDelegateOfErrorWithCode_description(MedleyError::AdRequestInProgress, "Ad request already in progress");
    else if (showingModalView_)
        notifyDelegateOfErrorWithCode_description(MedleyError::ModalViewActive, "Modal view active");
    else if (!config_)
        notifyDelegateOfErrorWithCode_description(MedleyError::NoConfig, "No ad configuration");
    else if (elapsed && *elapsed < minimum)
        notifyDelegateOfErrorWithCode_description(MedleyError::AdRequestTooSoon,
            platform::format("Requesting fresh ad too soon! It has been only %lfs. Minimum %lfs", *elapsed, minimum));
    else
        buildPrioritizedAdNetCfgsAndMakeRequest();
}

bool MedleyView::canRefresh() const {
    return !(ignoreNewAdRequests_ || ignoreAutoRefreshTimer_ || appInactive_ || showingModalView_);
}

// Shares requestFreshAd's spacing check, but skipped refreshes are only logged and never reported
// to the delegate.
void MedleyView::timerRequestFreshAd() {
    if (!canRefresh()) {
        mediationLog().write(LogLevel::Debug, "Not going to refresh due to flags, app not active or modal");
        return;
    }
    if (auto elapsed = secondsSinceLastRequest(); elapsed && *elapsed < static_cast<double>(MinimumRequestInterval)) {
        mediationLog().write(LogLevel::Debug, "Ad refresh timer fired too soon after last ad request, ignoring");
        return;
    }
    mediationLog().write(LogLevel::Debug, "======== Refreshing ad due to timer ========");
    buildPrioritizedAdNetCfgsAndMakeRequest();
}

void MedleyView::startRefreshTimer(double interval) {
    // A timer left from an earlier configuration would refresh twice as often.
    stopRefreshTimer();
    // The timer holds the view weakly, so it never keeps the view alive; after the view is gone
    // each firing does nothing.
    refreshTimer_ = platform::RunLoop::main()->startRepeating(platform::seconds(interval), [weak = weak_from_this()] {
        if (auto view = std::static_pointer_cast<MedleyView>(weak.lock()))
            view->timerRequestFreshAd();
    });
}

void MedleyView::stopRefreshTimer() {
    if (refreshTimer_)
        refreshTimer_->invalidate();
    refreshTimer_ = nullptr;
}

void MedleyView::willMoveToSuperview(platform::View* newSuperview) {
    // Leaving the window stops refreshing. Being added again does not restart it; only a newly
    // received configuration does.
    if (!newSuperview)
        stopRefreshTimer();
    platform::View::willMoveToSuperview(newSuperview);
}

// Adapter results

bool MedleyView::adRequestReturnsForAdapter(
    MedleyAdNetworkAdapter& adapter, std::shared_ptr<MedleyAdNetworkAdapter>& holder) {
    // The pending slot of the adapter's network type is cleared even for a stale answer, so that
    // type can join the next cycle.
    auto type = networkTypeOf(adapter);
    if (auto found = pendingAdapters_.find(type); found != pendingAdapters_.end()) {
        // holder keeps the stored adapter alive through the rest of the callback even after its
        // map entry is erased.
        holder = found->second;
        if (holder.get() != &adapter)
            mediationLog().write(LogLevel::Error,
                "Stored pending adapter %@ for network type %@ is different from the one sending the adapter "
                "callback %@",
                describe(*holder), type, describe(adapter));
        pendingAdapters_.erase(found);
    }
    // A second report of one request is as stale as a report of a superseded one.
    bool counts = &adapter == currAdapter_.get() && !currAdapterAnswered_;
    if (counts)
        currAdapterAnswered_ = true;
    return counts;
}

void MedleyView::adapter_didReceiveAdView(
    MedleyAdNetworkAdapter& adapter, const std::shared_ptr<platform::View>& view) {
    // keep holds this view alive while delegate callbacks run, in case one of them releases it.
    auto keep = self();
    std::shared_ptr<MedleyAdNetworkAdapter> holder;
    if (!adRequestReturnsForAdapter(adapter, holder)) {
        mediationLog().write(LogLevel::Debug, "Received didReceiveAdView from a stale adapter %@", describe(adapter));
        return;
    }
    mediationLog().write(LogLevel::Debug, "Received ad from adapter (nid %@)", nidOf(adapter));
    // The transition runs on the next main run loop turn. The banner is held strongly and this
    // view weakly.
    platform::RunLoop::main()->dispatch([weak = std::weak_ptr<MedleyView>(keep), view] {
        if (auto live = weak.lock())
            live->transitionToView(view);
    });
    // Cleared before the delegate is told, so the delegate may call requestFreshAd from
    // medleyDidReceiveAd without hitting AdRequestInProgress.
    requesting_ = false;
    if (adapter.shouldSendExMetric())
        reportExImpression_netType(nidOf(adapter), networkTypeOf(adapter));
    if (auto delegate = delegate_.lock())
        delegate->medleyDidReceiveAd(*this);
}

// Ends the request and counts an impression, but hands no view to transitionToView and does not
// notify the delegate.
void MedleyView::adapterDidFinishAdRequest(MedleyAdNetworkAdapter& adapter) {
    auto keep = self();
    std::shared_ptr<MedleyAdNetworkAdapter> holder;
    if (!adRequestReturnsForAdapter(adapter, holder)) {
        mediationLog().write(LogLevel::Debug, "Received adapterDidFinishAdRequest from a stale adapter");
        return;
    }
    requesting_ = false;
    if (adapter.shouldSendExMetric())
        reportExImpression_netType(nidOf(adapter), networkTypeOf(adapter));
}

void MedleyView::adapter_didFailAd(MedleyAdNetworkAdapter& adapter, std::optional<platform::Error> error) {
    auto keep = self();
    std::shared_ptr<MedleyAdNetworkAdapter> holder;
    if (!adRequestReturnsForAdapter(adapter, holder)) {
        mediationLog().write(
            LogLevel::Debug, "Received didFailAd from a stale adapter %@: %@", describe(adapter), error);
        return;
    }
    mediationLog().write(LogLevel::Debug, "Failed to receive ad from adapter (nid %@): %@", nidOf(adapter), error);
    requesting_ = false;
    // With no networks left in this cycle, the failure ends the cycle with NoMoreNetworks.
    if (prioritizedAdNetCfgs_.empty()) {
        notifyDelegateOfErrorWithCode_description(MedleyError::NoMoreNetworks, "No more ad networks to roll over");
        return;
    }
    dropRollOverReachability();
    // The roll-over waits until RollOverCheckHost is reachable. The wrapper holds this view only
    // weakly as its delegate.
    rollOverReachability_ = MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate(
        std::string(RollOverCheckHost), std::weak_ptr<MDNetworkReachabilityDelegate>(keep));
    // If the check cannot be created or scheduled, NoNetworkConnection is reported at once and no
    // roll-over happens.
    if (!rollOverReachability_ || !rollOverReachability_->scheduleInCurrentRunLoop()) {
        dropRollOverReachability();
        notifyDelegateOfErrorWithCode_description(MedleyError::NoNetworkConnection, "Failed network reachability test");
    }
}

void MedleyView::reachabilityNotReachable(MDNetworkReachabilityWrapper& wrapper) {
    // Only the check stored in rollOverReachability_ counts; a dropped one may still report late.
    if (&wrapper != rollOverReachability_.get()) {
        mediationLog().write(
            LogLevel::Warning, "Unrecognized reachability called not reachable %s:%d", ThisFile, __LINE__);
        return;
    }
    auto keep = self();
    dropRollOverReachability();
    notifyDelegateOfErrorWithCode_description(MedleyError::NoNetworkConnection, "No network connection for rollover");
}

void MedleyView::reachabilityBecameReachable(MDNetworkReachabilityWrapper& wrapper) {
    if (&wrapper != rollOverReachability_.get()) {
        mediationLog().write(LogLevel::Warning, "Unrecognized reachability called reachable %s:%d", ThisFile, __LINE__);
        return;
    }
    auto keep = self();
    // Clears the stored error and tells the delegate a backup network is being tried before the
    // next network is requested.
    lastError_.reset();
    if (auto delegate = delegate_.lock())
        delegate->medleyDidFailToReceiveAd_usingBackup(*this, true);
    dropRollOverReachability();
    rollOver();
}

void MedleyView::rollOver() {
    // With ignoreNewAdRequests_ set, a failure ends the cycle without a roll-over or an error.
    if (ignoreNewAdRequests_)
        return;
    if (!isOnOwnerThread()) {
        platform::RunLoop::main()->dispatchWeak(
            weak_from_this(), [](platform::Object& object) { static_cast<MedleyView&>(object).rollOver(); });
        return;
    }
    // false makes the choice follow priority order over the remaining networks.
    makeAdRequest(false);
}

void MedleyView::dropRollOverReachability() {
    if (!rollOverReachability_)
        return;
    // The delegate is cleared first, so unscheduling cannot call back into this view.
    rollOverReachability_->setDelegate({});
    rollOverReachability_->unscheduleFromCurrentRunLoop();
    rollOverReachability_ = nullptr;
}

void MedleyView::notifyDelegateOfErrorWithCode_description(std::int64_t code, std::string description) {
    // The integer is cast to MedleyError::Code without any range check.
    notifyDelegateOfError(MedleyError(static_cast<MedleyError::Code>(code), std::move(description)));
}

void MedleyView::notifyDelegateOfError(const platform::Error& error) {
    auto keep = self();
    // Stored for the delegate to read; usingBackup false means no further network will be tried.
    lastError_ = error;
    if (auto delegate = delegate_.lock())
        delegate->medleyDidFailToReceiveAd_usingBackup(*this, false);
}

// The application's operations

bool MedleyView::adExists() const {
    // A banner counts only while it carries BannerTag, which transitionToView moves from the old
    // banner to the new one.
    return std::any_of(subviews().begin(), subviews().end(), [](auto& subview) { return subview->tag() == BannerTag; });
}

std::optional<std::string> MedleyView::mostRecentNetworkName() const {
    if (!currAdapter_ || !currAdapter_->networkConfig())
        return std::nullopt;
    return currAdapter_->networkConfig()->networkName();
}

platform::Size MedleyView::actualAdSize() const {
    // Reports the default 320 by 50 until the current adapter has a view.
    if (!currAdapter_ || !currAdapter_->adNetworkView())
        return {320, 50};
    return currAdapter_->adNetworkView()->frame().size;
}

void MedleyView::rotateToOrientation(int orientation) {
    if (currAdapter_)
        currAdapter_->rotateToOrientation(orientation);
}

void MedleyView::setDelegate(std::weak_ptr<MedleyDelegate> delegate) {
    delegate_ = std::move(delegate);
    // Both adapters get the new delegate, so late callbacks from either reach it.
    for (auto* adapter : {&currAdapter_, &lastAdapter_})
        if (*adapter)
            (*adapter)->setMedleyDelegate(delegate_);
}

// Banners on screen

void MedleyView::notifyDelegateOfAnimationLater() {
    // Deferred one run loop turn and skipped if the view has been destroyed.
    platform::RunLoop::main()->dispatchWeak(weak_from_this(), [](platform::Object& object) {
        auto& view = static_cast<MedleyView&>(object);
        if (auto delegate = view.delegate_.lock())
            delegate->medleyDidAnimateToNewAdIn(view);
    });
}

void MedleyView::transitionToView(const std::shared_ptr<platform::View>& view) {
    if (!view)
        return;
    auto keep = self();
    std::shared_ptr<platform::View> current;
    // The last subview tagged BannerTag is taken as the banner now showing.
    for (auto& subview : subviews())
        if (subview->tag() == BannerTag)
            current = subview;
    if (current == view) {
        mediationLog().write(LogLevel::Debug, "ignoring ad transition to itself");
        return;
    }
    view->setTag(BannerTag);
    // The first banner is added without animation.
    if (!current) {
        addSubview(view);
        notifyDelegateOfAnimationLater();
        return;
    }

    // The outgoing banner loses its tag at once, so adExists and the next transition see only the
    // incoming one.
    current->setTag(0);
    int type = config_ ? config_->bannerAnimationType() : MedleyConfig::BannerAnimationNone;
    if (type == MedleyConfig::BannerAnimationRandom) {
        if (!randomSeeded)
            seedRandom();
        // Picks a type from 1 to 7. The seeding here does not set randomSeeded, so nextDart still
        // seeds on its first call.
        type = static_cast<int>(random() % 7) + 1;
        mediationLog().write(LogLevel::Debug, "Animation type chosen by random is %d", type);
    }
    // An adapter may veto the chosen animation, which then falls back to a plain swap.
    if (currAdapter_ && !currAdapter_->isBannerAnimationOK(type))
        type = MedleyConfig::BannerAnimationNone;
    if (type == MedleyConfig::BannerAnimationNone) {
        current->removeFromSuperview();
        addSubview(view);
        notifyDelegateOfAnimationLater();
        return;
    }

    // Sets up the start position: slides place the new banner just past the left or right edge,
    // and fade makes it transparent. Flips and curls add it inside the animation block instead.
    platform::Rect frame = view->frame();
    switch (type) {
    case MedleyConfig::BannerAnimationSlideFromLeft:
        frame.origin.x = -frame.size.width;
        view->setFrame(frame);
        addSubview(view);
        break;
    case MedleyConfig::BannerAnimationSlideFromRight:
        frame.origin.x = bounds().size.width;
        view->setFrame(frame);
        addSubview(view);
        break;
    case MedleyConfig::BannerAnimationFadeIn:
        view->setAlpha(0);
        addSubview(view);
        break;
    default:
        break;
    }

    mediationLog().write(LogLevel::Debug, "Beginning MedleyAdTransition animation currAdView %x incoming %x",
        pointerBits(current.get()), pointerBits(view.get()));
    // The context keeps the outgoing banner alive until the animation has ended.
    platform::ViewAnimation::beginAnimations_context(std::string(TransitionAnimationID), current);
    platform::ViewAnimation::setAnimationDidStop(
        [weak = std::weak_ptr<MedleyView>(keep)](
            const std::string& animationID, bool finished, const std::shared_ptr<void>& context) {
            if (auto live = weak.lock())
                live->newAdAnimationDidStopWithAnimationID_finished_context(
                    animationID, finished, std::static_pointer_cast<platform::View>(context));
        });
    platform::ViewAnimation::setAnimationBeginsFromCurrentState(true);
    platform::ViewAnimation::setAnimationDuration(TransitionDuration);
    switch (type) {
    case MedleyConfig::BannerAnimationFlipFromLeft:
    case MedleyConfig::BannerAnimationFlipFromRight:
    case MedleyConfig::BannerAnimationCurlUp:
    case MedleyConfig::BannerAnimationCurlDown:
        addSubview(view);
        current->removeFromSuperview();
        // The flip and curl type values are cast straight to platform::AnimationTransition, so
        // those constants must match the platform's transition values. The transition is applied
        // to this container view.
        platform::ViewAnimation::setAnimationTransition_forView_cache(
            static_cast<platform::AnimationTransition>(type), keep, false);
        break;
    case MedleyConfig::BannerAnimationSlideFromLeft:
    case MedleyConfig::BannerAnimationSlideFromRight:
        frame.origin.x = 0;
        view->setFrame(frame);
        break;
    case MedleyConfig::BannerAnimationFadeIn:
        view->setAlpha(1.0);
        break;
    default:
        // An unknown type adds the banner without moving it. The outgoing banner still leaves when
        // the animation stops, through the context.
        addSubview(view);
        mediationLog().write(LogLevel::Warning, "Unrecognized Animation type: %d", type);
        break;
    }
    platform::ViewAnimation::commitAnimations();
}

void MedleyView::newAdAnimationDidStopWithAnimationID_finished_context(
    const std::string& animationID, bool finished, const std::shared_ptr<platform::View>& outgoing) {
    // keep holds this view while the delegate is called below.
    auto keep = self();
    mediationLog().write(LogLevel::Debug, "animation %@ finished %@ context %x", animationID, finished ? "YES" : "NO",
        pointerBits(outgoing.get()));
    // The outgoing banner leaves only now, after the animation has shown it moving out.
    if (outgoing)
        outgoing->removeFromSuperview();
    if (lastAdapter_) {
        lastAdapter_->setMedleyDelegate({});
        lastAdapter_->setMedleyView({});
        // Its request can no longer come back to this view, so it must not keep
        // its network out of later cycles.
        auto pending = pendingAdapters_.find(networkTypeOf(*lastAdapter_));
        // The slot is erased only if it still holds this adapter; a newer adapter of the same type
        // keeps its own entry.
        if (pending != pendingAdapters_.end() && pending->second == lastAdapter_)
            pendingAdapters_.erase(pending);
        lastAdapter_ = nullptr;
    }
    if (auto delegate = delegate_.lock())
        delegate->medleyDidAnimateToNewAdIn(*this);
}

// Metric pings

void MedleyView::reportExImpression_netType(const std::string& nid, int netType) {
    auto delegate = delegate_.lock();
    // The delegate's address takes precedence; otherwise the service's impression script is used.
    // If neither exists, no ping is sent.
    auto base = delegate ? delegate->medleyImpMetricURL() : std::nullopt;
    if (!base)
        base = MedleyService::addressOf(MedleyMetricPing::ImpressionScript);
    if (base)
        metricPing_nid_netType(*base, nid, netType);
}

void MedleyView::reportExClick_netType(const std::string& nid, int netType) {
    auto delegate = delegate_.lock();
    // Same lookup as for impressions, using the click script.
    auto base = delegate ? delegate->medleyClickMetricURL() : std::nullopt;
    if (!base)
        base = MedleyService::addressOf(MedleyMetricPing::ClickScript);
    if (base)
        metricPing_nid_netType(*base, nid, netType);
}

void MedleyView::metricPing_nid_netType(const platform::URL& base, const std::string& nid, int netType) {
    // The application key comes from config_, or is empty when there is none. The current locale's
    // identifier is sent as country_code.
    auto url = MedleyMetricPing::pingURL(base, config_ ? config_->appKey() : std::string(), nid, netType,
        platform::Locale::currentLocale().localeIdentifier());
    if (!url)
        return;
    mediationLog().write(LogLevel::Debug, "Sending metric ping to %@", *url);
    MedleyMetricPing::send(*url);
}

bool MedleyView::_isEventATouch30(const platform::Event* event) {
    // Any touches event counts; a null event does not.
    return event && event->type == platform::Event::Type::Touches;
}

bool MedleyView::pointInside_withEvent(platform::Point point, const platform::Event* event) {
    if (!platform::View::pointInside_withEvent(point, event))
        return false;
    // At most one click ping per adapter. lastNotifyAdapter_ is weak, so remembering an adapter
    // never keeps it alive, and the first touch after a new adapter becomes current pings again.
    if (currAdapter_ && lastNotifyAdapter_.lock() != currAdapter_ && _isEventATouch30(event)
        && currAdapter_->shouldSendExMetric()) {
        lastNotifyAdapter_ = currAdapter_;
        // The copy keeps the adapter alive while the click is reported.
        auto adapter = currAdapter_;
        reportExClick_netType(nidOf(*adapter), networkTypeOf(*adapter));
    }
    return true;
}
