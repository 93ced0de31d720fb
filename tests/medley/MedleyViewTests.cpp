/*
 * Covers MedleyView's request cycle against scripted adapters: the weighted choice of the first
 * network, rollover by priority on failure, refusal of fresh requests, the refresh timer, pending
 * adapters, app activity, failed configuration fetches, callbacks from unknown senders, the
 * lifetime of the view and its adapters, the required delegate method, and MDRollerView without a
 * configuration. Each test sets the script's outcome per network type and calls start with a
 * configuration document and optional fixed darts. It then advances app time and compares the
 * network types requested with the delegate's outcomes, where failures read "fail <code>
 * <message>".
 */
#include "medley/internal/MDRollerView.h"
#include "medley/internal/MedleyConfigStore.h"
#include "medley/internal/MedleyView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URLConnection.h"
#include "platform/ui/Application.h"
#include "tests/support/medley/MedleyViewFixture.h"

#include <gtest/gtest.h>

using platform::seconds;
using tw::test::AdOutcome;
using tw::test::AdScript;
using tw::test::configDocument;
using Strings = std::vector<std::string>;
using Types = std::vector<int>;

namespace {

// Used for log lines that end in varying text, such as a source location or an object address.
bool anyLineStartsWith(const tw::test::LogCapture& log, std::string_view prefix) {
    for (auto& line : log.lines())
        if (line.starts_with(prefix))
            return true;
    return false;
}

class MedleyViewTest : public tw::test::MedleyViewFixture {};

// Network 2 at priority 1 and network 3 at priority 2, each with weight 50, so the cumulative
// bounds are 50 and 100.
const std::string FiftyFifty = configDocument({{2, "n2", 1, 50}, {3, "n3", 2, 50}});

} // namespace

TEST_F(MedleyViewTest, the_first_request_throws_a_dart_at_the_weights_in_priority_order) {
    script().outcomes = {{2, AdOutcome::Pending}, {3, AdOutcome::Pending}};
    // A dart below 50 falls in network 2's share and one from 50 up in network 3's, so 49.9 picks
    // 2 while 50.0 and 100 pick 3; 0 and the negative -3 land on the first network.
    const std::pair<double, int> rows[] = {{49.9, 2}, {50.0, 3}, {100, 3}, {0, 2}, {-3, 2}};
    for (auto [dart, type] : rows) {
        script().requests.clear();
        start(FiftyFifty, {dart});
        EXPECT_EQ(script().requests, Types {type}) << dart;
        EXPECT_EQ(view->totalPercent(), 100);
    }
    EXPECT_EQ(service.configRequests().size(), 1u) << "later views are handed the configuration the first one fetched";
}

TEST_F(MedleyViewTest, random_darts_land_on_every_network_by_its_weight) {
    script().outcomes = {{2, AdOutcome::Pending}, {3, AdOutcome::Pending}};
    std::map<int, int> chosen;
    for (int draw = 0; draw < 60; ++draw) {
        script().requests.clear();
        start(configDocument({{2, "n2", 1, 1}, {3, "n3", 2, 99}}));
        ASSERT_EQ(script().requests.size(), 1u);
        ++chosen[script().requests.front()];
    }
    // Network 3 holds 99 of the 100 weight, so well over 40 of the 60 random draws are expected to
    // pick it.
    EXPECT_GT(chosen[3], 40);
}

TEST_F(MedleyViewTest, failures_roll_over_by_priority_until_no_network_is_left) {
    // The failure comes from within getAd, on a later turn, or both.
    for (auto outcome : {AdOutcome::FailAtOnce, AdOutcome::FailLater, AdOutcome::FailTwice}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        script().outcomes = {{2, outcome}, {3, outcome}, {4, outcome}};
        script().requests.clear();
        delegate->events.clear();
        // Dart 60 first picks network 3. After each failure the remaining networks are tried by
        // priority, 2 and then 4, even though 4 has weight 0. Each failure that still leaves a
        // network is reported as a backup, and the last one is reported as code 120.
        start(configDocument({{2, "n2", 1, 50}, {3, "n3", 2, 50}, {4, "n4", 3, 0}}), {60});
        advance(1);
        EXPECT_EQ(script().requests, (Types {3, 2, 4}));
        EXPECT_EQ(delegate->outcomes(), (Strings {"backup", "backup", "fail 120 No more ad networks to roll over"}));
        // After the final failure the view holds no request, no reachability check, no remaining
        // networks and no pending adapters.
        EXPECT_FALSE(view->isRequesting());
        EXPECT_EQ(view->rollOverReachability(), nullptr);
        EXPECT_TRUE(view->prioritizedAdNetCfgs().empty());
        EXPECT_TRUE(view->pendingAdapters().empty());
    }
}

TEST_F(MedleyViewTest, an_offline_device_stops_the_rollover_with_code_130) {
    // With cellular data, dart 10 picks network 2, and its failure rolls over to 3.
    env.device.automation.setNetwork(platform::sim::DeviceProfile::Network::Cellular);
    start(FiftyFifty, {10});
    advance(1);
    // Cellular counts as online.
    EXPECT_EQ(script().requests, (Types {2, 3}));

    script().requests.clear();
    delegate->events.clear();
    // A second view is built while the server answers 500, so the configuration has to come from
    // the stored copy. The host checked before rollover is unresolvable, so after network 2 fails
    // the view stops with code 130 instead of trying 3.
    MedleyConfigStore::resetStore();
    env.writeStoredCopy(FiftyFifty);
    service.setAnswer({500, ""});
    env.device.automation.setHostReachability(
        std::string(MedleyView::RollOverCheckHost), platform::NetworkConditions::HostCondition::Unresolvable);
    view = MedleyView::requestMedleyViewWithDelegate(delegate);
    view->setTestDarts({10});
    ASSERT_TRUE(env.runUntil([&] { return view->config() && view->config()->hasConfig(); }));
    advance(1);
    EXPECT_EQ(script().requests, Types {2});
    EXPECT_EQ(delegate->outcomes(), Strings {"fail 130 No network connection for rollover"});
    // The reachability check is released once it reports, so making the host resolvable again
    // below starts no further request.
    EXPECT_EQ(view->rollOverReachability(), nullptr);
    env.device.automation.setHostReachability(std::string(MedleyView::RollOverCheckHost), std::nullopt);
    advance(1);
    EXPECT_EQ(script().requests, Types {2}) << "idle until the next request";
}

TEST_F(MedleyViewTest, fresh_requests_are_refused_in_order_and_the_minimum_is_single_precision) {
    script().outcomes = {{2, AdOutcome::Pending}};
    start(configDocument({{2, "n2", 1, 100}}));
    ASSERT_TRUE(view->isRequesting());
    auto refusal = [&] {
        delegate->events.clear();
        view->requestFreshAd();
        // Returns the delegate's last outcome for one requestFreshAd, or "served" if the call
        // reported nothing at all.
        return delegate->outcomes().empty() ? std::string("served") : delegate->outcomes().back();
    };
    // With the request still out the answer is 90. Setting ignoreNewAdRequests changes it to 80,
    // so the ignore flag is checked before the in-progress state.
    EXPECT_EQ(refusal(), "fail 90 Ad request already in progress");
    view->ignoreNewAdRequests();
    EXPECT_EQ(refusal(), "fail 80 ignoreNewAdRequests flag set");
    view->doNotIgnoreNewAdRequests();
    EXPECT_EQ(view->lastError()->code(), 80) << "the last reported error is kept";

    // An idle view: its banner arrived at once.
    script().outcomes = {{2, AdOutcome::BannerAtOnce}};
    view = nullptr;
    start(configDocument({{2, "n2", 1, 100}}));
    ASSERT_FALSE(view->isRequesting());
    view->setShowingModalView(true);
    EXPECT_EQ(refusal(), "fail 140 Modal view active");
    view->setShowingModalView(false);
    advance(3);
    // Three seconds after the banner arrived, against a minimum of 4.9 s.
    EXPECT_EQ(refusal(), "fail 110 Requesting fresh ad too soon! It has been only 3.000000s. Minimum 4.900000s");
    advance(1.9);
    EXPECT_EQ(refusal(), "fail 110 Requesting fresh ad too soon! It has been only 4.900000s. Minimum 4.900000s");
    // 4.9 as a float is about 4.90000009537. An elapsed 4.900000095 s therefore still compares
    // below it and is refused, while one more nanosecond passes it.
    env.device.automation.advance(std::chrono::nanoseconds(95));
    EXPECT_EQ(refusal(), "fail 110 Requesting fresh ad too soon! It has been only 4.900000s. Minimum 4.900000s")
        << "4.900000095 s is still below 4.9 in single precision";
    env.device.automation.advance(std::chrono::nanoseconds(1));
    EXPECT_EQ(refusal(), "ad");

    auto rollerDelegate = std::make_shared<tw::test::RecordingMedleyDelegate>();
    // An MDRollerView that has no configuration refuses getNextAd with code 100.
    auto unconfigured = MDRollerView::requestRollerViewWithDelegate(rollerDelegate);
    unconfigured->getNextAd();
    EXPECT_EQ(rollerDelegate->outcomes(), Strings {"fail 100 No ad configuration"});
}

TEST_F(MedleyViewTest, the_refresh_timer_runs_only_above_the_minimum_and_requests_on_each_tick) {
    script().outcomes = {{2, AdOutcome::BannerAtOnce}};
    // Configured intervals of 4 and 30000 seconds start no timer, while 5 and 60 run a timer at
    // exactly that interval.
    const std::pair<int, double> rows[] = {{4, 0}, {5, 5}, {60, 60}, {30000, 0}};
    for (auto [configured, expected] : rows) {
        SCOPED_TRACE(configured);
        MedleyConfigStore::resetStore();
        script().requests.clear();
        start(configDocument({{2, "n2", 1, 100}}, configured));
        if (expected == 0) {
            EXPECT_EQ(view->refreshTimer(), nullptr);
            continue;
        }
        ASSERT_NE(view->refreshTimer(), nullptr);
        EXPECT_EQ(view->refreshTimer()->interval(), seconds(expected));
        advance(expected * 2);
        // Two intervals give two ticks, each requesting network 2 again, after the first request
        // made at start.
        EXPECT_EQ(script().requests, (Types {2, 2, 2}));
    }
}

TEST_F(MedleyViewTest, a_pending_adapter_keeps_its_network_out_of_the_next_cycle) {
    script().outcomes = {{2, AdOutcome::Pending}, {3, AdOutcome::BannerAtOnce}};
    start(configDocument({{2, "n2", 1, 100}, {3, "n3", 2, 0}}, 5));
    EXPECT_EQ(script().requests, Types {2});
    advance(5);
    // Only the zero-weight network is left, so the choice goes by priority.
    EXPECT_EQ(script().requests, (Types {2, 3}));
    // With network 2 left out of the cycle, the only eligible network has weight 0, so the total
    // is 0.
    EXPECT_EQ(view->totalPercent(), 0);
    EXPECT_TRUE(view->pendingAdapters().contains(2));

    // The superseded adapter's late answer is stale, but frees its network.
    auto first = script().requested.front().lock();
    ASSERT_NE(first, nullptr);
    // Makes the superseded first adapter report a failure to its view.
    tw::test::reportFailure(*first);
    EXPECT_FALSE(view->pendingAdapters().contains(2));
    for (auto& outcome : delegate->outcomes())
        EXPECT_TRUE(outcome == "ad" || outcome == "animated") << "no rollover for a stale failure: " << outcome;
    advance(5);
    // With network 2 freed, the next tick can choose it again.
    EXPECT_EQ(script().requests, (Types {2, 3, 2}));
}

TEST_F(MedleyViewTest, a_pending_adapter_replaced_on_screen_does_not_lock_its_network_out_for_good) {
    // The darts 60 and 10 alternate across cycles; 60 selects network 3 and 10 selects network 2.
    script().outcomes = {{2, AdOutcome::Pending}, {3, AdOutcome::BannerAtOnce}};
    // Fading banners, so that the previous adapter is let go when the new banner is in.
    start(configDocument({{2, "n2", 1, 50}, {3, "n3", 2, 50}}, 5, 7), {60, 10, 60, 10});
    advance(5); // 2, pending
    advance(5); // 3 again (2 is pending), animated in over the first banner
    advance(2);
    EXPECT_EQ(script().requests, (Types {3, 2, 3}));
    // After two more seconds the one-second fade is over. The view holds no previous adapter and
    // network 2 is no longer pending, so the dart 10 at 15 s can pick it.
    EXPECT_EQ(view->lastAdapter(), nullptr);
    EXPECT_FALSE(view->pendingAdapters().contains(2));
    advance(3);
    EXPECT_EQ(script().requests, (Types {3, 2, 3, 2}));
}

TEST_F(MedleyViewTest, leaving_the_container_stops_the_refresh_timer_for_good) {
    script().outcomes = {{2, AdOutcome::BannerAtOnce}};
    start(configDocument({{2, "n2", 1, 100}}, 5));
    // Removing the view invalidates its timer and clears it. Adding the view back at 30 s starts
    // no new timer, so only the first request is ever made.
    auto timer = view->refreshTimer();
    ASSERT_NE(timer, nullptr);
    view->removeFromSuperview();
    EXPECT_EQ(view->refreshTimer(), nullptr);
    EXPECT_FALSE(timer->isValid());
    advance(30);
    window->addSubview(view);
    advance(30);
    EXPECT_EQ(view->refreshTimer(), nullptr);
    EXPECT_EQ(script().requests, Types {2});
}

TEST_F(MedleyViewTest, an_inactive_app_ignores_the_timer_but_serves_explicit_requests) {
    script().outcomes = {{2, AdOutcome::BannerAtOnce}};
    start(configDocument({{2, "n2", 1, 100}}, 5));
    auto& center = platform::NotificationCenter::defaultCenter();
    // Posting the resign-active notification marks the view inactive. The ticks at 5 and 10 s then
    // request nothing, yet the explicit request at 12 s is served.
    center.post(std::string(platform::Application::WillResignActiveNotification));
    EXPECT_TRUE(view->isAppInactive());
    advance(12);
    EXPECT_EQ(script().requests, Types {2});
    view->requestFreshAd();
    EXPECT_EQ(script().requests, (Types {2, 2}));
    center.post(std::string(platform::Application::DidBecomeActiveNotification));
    advance(5);
    EXPECT_EQ(script().requests, (Types {2, 2})) << "the tick at 15 s is too soon after the request at 12 s";
    // The tick at 20 s is 8 s after the request at 12 s, so it is served.
    advance(3);
    EXPECT_EQ(script().requests, (Types {2, 2, 2}));
}

TEST_F(MedleyViewTest, ads_off_means_no_request_and_no_timer) {
    // With every weight at 0, ads are off: the delegate hears "config" and then "ads off", and no
    // timer starts despite the 5 s interval.
    start(configDocument({{2, "n2", 1, 0}, {3, "n3", 2, 0}}, 5));
    EXPECT_EQ(delegate->events, (Strings {"config", "ads off"}));
    EXPECT_EQ(view->refreshTimer(), nullptr);
    advance(30);
    EXPECT_TRUE(script().requests.empty());
}

TEST_F(MedleyViewTest, a_configuration_that_cannot_be_fetched_is_tried_three_times_and_reported_once) {
    // A file URL makes setting up reachability to the config server fail. Each of the three
    // attempts logs the error, but the delegate hears code 10 only once.
    delegate->configURL = platform::URL::URLWithString("file:///srv/getInfo.php");
    view = MedleyView::requestMedleyViewWithDelegate(delegate);
    advance(1);
    int attempts = 0;
    for (auto& line : env.device.log.lines())
        attempts += line == "Error creating SCNetworkReachability";
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(view->configFetchAttempts(), 3);
    EXPECT_EQ(delegate->outcomes(), Strings {"fail 10 Error setting up reachability check to config server"});
    EXPECT_TRUE(anyLineStartsWith(
        env.device.log, "Failed fetching Medley config: Error Domain=com.medley.sdk.ErrorDomain Code=10"));
}

TEST_F(MedleyViewTest, callbacks_from_strangers_and_superseded_adapters_are_ignored) {
    script().outcomes = {{2, AdOutcome::Pending}};
    start(configDocument({{2, "n2", 1, 100}}));
    delegate->events.clear();

    // A MedleyConfig the view does not own sends both callbacks, and the view only logs them.
    auto otherConfig = std::make_shared<MedleyConfig>("other", nullptr);
    view->medleyConfigDidReceiveConfig(*otherConfig);
    view->medleyConfigDidFail_error(*otherConfig, platform::Error("test", 1));
    EXPECT_TRUE(env.device.log.contains(
        "MedleyView: getting medleyConfigDidReceiveConfig callback from unknown MedleyConfig object"));
    EXPECT_TRUE(
        env.device.log.contains("MedleyView: getting medleyConfigDidFail callback from unknown MedleyConfig object"));

    // The same holds for a reachability object the view never created; its log lines end in a
    // source location, hence the prefix match.
    auto stranger = MDNetworkReachabilityWrapper::reachabilityWithHostname_callbackDelegate("www.example.com", {});
    view->reachabilityNotReachable(*stranger);
    view->reachabilityBecameReachable(*stranger);
    EXPECT_TRUE(anyLineStartsWith(env.device.log, "Unrecognized reachability called not reachable MedleyView.cpp:"));
    EXPECT_TRUE(anyLineStartsWith(env.device.log, "Unrecognized reachability called reachable MedleyView.cpp:"));

    // An adapter of the pending network that the view never asked.
    auto impostor = std::make_shared<tw::test::ScriptedAdapter<2>>();
    impostor->initWithMedleyDelegate_view_config_networkConfig(
        delegate, view, view->config(), view->config()->adNetworkConfigs().front());
    // The impostor's failure, banner and finish are all ignored. The failure is logged against the
    // stored pending adapter, and nothing reaches the delegate.
    tw::test::reportFailure(*impostor);
    EXPECT_TRUE(anyLineStartsWith(env.device.log, "Stored pending adapter <"));
    tw::test::deliverBanner(*impostor, 2);
    impostor->medleyView()->adapterDidFinishAdRequest(*impostor);
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(view->isRequesting()) << "the real request is still out";
}

TEST_F(MedleyViewTest, a_gone_view_cuts_its_adapters_loose) {
    script().outcomes = {{2, AdOutcome::Pending}};
    start(configDocument({{2, "n2", 1, 100}}, 5));
    // Dropping the last reference destroys the view. The still-pending adapter then loses both its
    // view and its delegate, so its late failure causes no rollover and no further request.
    auto adapter = view->currAdapter();
    std::weak_ptr<MedleyView> gone = view;
    view->removeFromSuperview();
    view = nullptr;
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(adapter->medleyView(), nullptr);
    EXPECT_EQ(adapter->medleyDelegate(), nullptr);
    tw::test::reportFailure(*adapter);
    advance(30);
    EXPECT_EQ(delegate->outcomes(), Strings {});
    EXPECT_EQ(script().requests, Types {2});
}

TEST_F(MedleyViewTest, the_delegate_may_drop_the_view_while_it_hears_of_a_failure) {
    // The application replaces its banner from within the failure callback.
    class DroppingDelegate final : public tw::test::RecordingMedleyDelegate {
    public:
        // Resets the test's view pointer when the final failure arrives (usingBackup false), so
        // the view is destroyed from inside its own failure callback.
        void medleyDidFailToReceiveAd_usingBackup(MedleyView& failing, bool usingBackup) override {
            RecordingMedleyDelegate::medleyDidFailToReceiveAd_usingBackup(failing, usingBackup);
            if (!usingBackup && held)
                held->reset();
        }
        std::shared_ptr<MedleyView>* held = nullptr;
    };
    auto dropping = std::make_shared<DroppingDelegate>();
    dropping->held = &view;
    delegate = dropping;
    start(configDocument({{2, "n2", 1, 100}}), {}, false);
    // With no scripted outcome, network 2's request fails. The delegate hears code 120 once, and
    // the test's pointer is null afterwards.
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(delegate->outcomes(), Strings {"fail 120 No more ad networks to roll over"});
}

// Before any banner the view has the standard 320 × 50 frame and size and no network name. After
// the scripted banner arrives, actualAdSize reports the banner's own 300 × 60.
TEST_F(MedleyViewTest, what_the_application_can_read_about_the_banner) {
    script().outcomes = {{2, AdOutcome::BannerAtOnce}};
    script().bannerSizes = {{2, {300, 60}}};
    service.setAnswer({200, configDocument({{2, "n2", 1, 100}})});
    view = MedleyView::requestMedleyViewWithDelegate(delegate);
    EXPECT_EQ(view->frame(), platform::Rect(0, 0, 320, 50));
    EXPECT_EQ(view->actualAdSize(), platform::Size(320, 50));
    EXPECT_EQ(view->mostRecentNetworkName(), std::nullopt);
    EXPECT_FALSE(view->adExists());
    ASSERT_TRUE(env.runUntil([&] { return view->adExists(); }));
    advance(0);
    EXPECT_EQ(view->actualAdSize(), platform::Size(300, 60));
    EXPECT_EQ(view->mostRecentNetworkName(), "network n2");
    EXPECT_EQ(delegate->events, (Strings {"config", "ad", "animated"}));
    // The impression ping ends before the test does.
    EXPECT_TRUE(env.runUntil([] { return platform::URLConnection::loadsInFlight() == 0; }));
    EXPECT_EQ(service.pings().size(), 1u);
}

TEST_F(MedleyViewTest, pre_fetching_loads_the_configuration_once_at_a_time) {
    service.setAnswer({200, FiftyFifty});
    auto other = std::make_shared<tw::test::RecordingMedleyDelegate>();
    // A second pre-fetch while the first one runs is refused with a log line, and only the first
    // delegate hears the configuration.
    MedleyView::startPreFetchingConfigurationDataWithDelegate(delegate);
    MedleyView::startPreFetchingConfigurationDataWithDelegate(other);
    EXPECT_TRUE(env.device.log.contains("Called startPreFetchingConfig when another fetch is in progress"));
    ASSERT_TRUE(env.runUntil([&] { return !delegate->events.empty(); }));
    EXPECT_EQ(delegate->events, Strings {"config (pre-fetch)"});

    // The store refuses a fresh download while another runs; nothing would
    // ever answer, so the pre-fetch is not left waiting.
    env.device.automation.setNetwork(platform::sim::DeviceProfile::Network::None);
    // The store is busy with another key's fetch, so it refuses this update. The second update not
    // logging the in-progress complaint shows that the refused one did not stay marked as running.
    ASSERT_NE(MedleyConfigStore::sharedStore()->fetchConfig_delegate("another-key", nullptr), nullptr);
    MedleyView::updateMedleyConfigWithDelegate(other);
    EXPECT_TRUE(env.device.log.contains("Another fetch is in progress, wait until finished."));
    env.device.log.clear();
    MedleyView::updateMedleyConfigWithDelegate(other);
    EXPECT_FALSE(env.device.log.contains("Called updateConfig when another fetch is in progress"));
}

TEST_F(MedleyViewTest, a_roller_view_neither_checks_its_delegate_nor_fetches) {
    // A roller view with an expired delegate makes no config request in five seconds and has no
    // configuration. A delegate set later hears code 100 from getNextAd, and setDelegateToNil
    // clears it.
    auto roller = MDRollerView::requestRollerViewWithDelegate(std::weak_ptr<MedleyDelegate>());
    advance(5);
    EXPECT_TRUE(service.configRequests().empty());
    EXPECT_EQ(roller->config(), nullptr);
    auto rollerDelegate = std::make_shared<tw::test::RecordingMedleyDelegate>();
    roller->setDelegate(rollerDelegate);
    roller->getNextAd();
    EXPECT_EQ(rollerDelegate->outcomes(), Strings {"fail 100 No ad configuration"});
    roller->setDelegateToNil();
    EXPECT_EQ(roller->delegate(), nullptr);
}

// A null delegate throws MedleyIncompleteDelegateException, whose reason names the method the
// delegate must implement.
TEST(MedleyView, a_view_without_a_delegate_cannot_be_made) {
    try {
        MedleyView::requestMedleyViewWithDelegate(nullptr);
        FAIL() << "no exception";
    } catch (const MedleyIncompleteDelegateException& exception) {
        EXPECT_EQ(exception.name(), "MedleyIncompleteDelegateException");
        EXPECT_EQ(exception.reason(), "MedleyDelegate must implement viewControllerForPresentingModalView");
    }
}
