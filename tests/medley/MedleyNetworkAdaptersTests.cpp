// The adapters whose banner comes from a network SDK or the application
// itself: AdMob (type 1), the platform's banner ads (19), event (17) and
// generic (16), each driven directly with a recording rotation view.

#include "adsdk/GADAdServer.h"
#include "adsdk/GADLandingViewController.h"
#include "adsdk/GADRequestError.h"
#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "medley/adapters/admob/MedleyAdapterGoogleAdMobAds.h"
#include "medley/adapters/event/MedleyAdapterEvent.h"
#include "medley/adapters/generic/MedleyAdapterGeneric.h"
#include "medley/adapters/iad/MedleyAdapterIAd.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/support/medley/MedleyTestSupport.h"
#include "json/JSONCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::Color;
using Strings = std::vector<std::string>;
using Model = platform::ColorSpaceModel;

// Formats an optional error as its domain and code, or "none", so recorded failures compare as
// plain strings such as "fail ADErrorDomain 3".
std::string errorText(const std::optional<platform::Error>& error) {
    return error ? error->domain() + " " + std::to_string(error->code()) : "none";
}

// A rotation view that records what its adapters report and shows nothing.
class RecordingView final : public MedleyView {
public:
    // Each banner received is kept as well as logged, so a test can compare it with the adapter's
    // own network view.
    void adapter_didReceiveAdView(MedleyAdNetworkAdapter&, const std::shared_ptr<platform::View>& view) override {
        events->push_back("receive");
        banners.push_back(view);
    }
    void adapter_didFailAd(MedleyAdNetworkAdapter&, std::optional<platform::Error> error) override {
        events->push_back("fail " + errorText(error));
    }
    void adapterDidFinishAdRequest(MedleyAdNetworkAdapter&) override { events->push_back("finish"); }

    // Outlives the view, for adapters that drop it.
    std::shared_ptr<Strings> events = std::make_shared<Strings>();
    std::vector<std::shared_ptr<platform::View>> banners;
};

// A delegate whose answers a test sets; it records the full-screen
// notifications with the view's modal flag at that moment, and the event
// operations it lists in calls.
class TargetingDelegate final : public MedleyDelegate {
public:
    // A fixed application key; configWith also hands it to MedleyConfig.
    std::string medleyApplicationKey() override { return "0123456789abcdef0123456789abcdef"; }
    std::shared_ptr<platform::ViewController> viewControllerForPresentingModalView() override { return controller; }
    platform::Rect admobBounds() override { return bounds; }
    // Both notifications are logged with the view's modal flag as seen at the moment of the call,
    // which shows whether the view sets the flag before announcing and clears it only after.
    void medleyWillPresentFullScreenModal() override { calls.push_back(withFlag("will present")); }
    void medleyDidDismissFullScreenModal() override { calls.push_back(withFlag("did dismiss")); }
    std::optional<Color> medleyAdBackgroundColor() override { return adBackground; }
    std::optional<Color> medleyTextColor() override { return adText; }
    std::optional<platform::Date> dateOfBirth() override { return birth; }
    std::optional<MedleyLocationInfo> locationInfo() override { return location; }
    std::optional<std::string> gender() override { return genderText; }
    std::optional<std::string> keywords() override { return keywordText; }
    bool medleyTestMode() override { return testMode; }
    std::optional<std::string> admobPublisherID() override { return publisher; }
    // Tests flip fillsGenericRequests to choose between the generic adapter's failing path and the
    // one that calls the delegate.
    bool respondsToMedleyReceivedRequestForDeveloperToFufill() const override { return fillsGenericRequests; }
    // Logs whether the call carries the view under test, then runs onCall, which lets a test act
    // from inside the adapter's call.
    void medleyReceivedRequestForDeveloperToFufill(MedleyView& view) override {
        calls.push_back(&view == expectedView ? "fill (the view)" : "fill (another view)");
        if (onCall)
            onCall();
    }
    const MedleyEventOperations& medleyEventOperations() const override { return eventOperations; }

    // Lists "name" and "name:" as event operations that record their calls.
    void listEventOperation(const std::string& selector) {
        // The lambda keeps its own copy of the selector and casts self back to this class; only
        // the colon form, called with the view under test, gets " (the view)", so "showOffer:"
        // logs "showOffer: (the view)".
        eventOperations.add(selector, [selector](MedleyDelegate& self, MedleyView& view) {
            auto& delegate = static_cast<TargetingDelegate&>(self);
            delegate.calls.push_back(
                selector + (selector.ends_with(':') && &view == delegate.expectedView ? " (the view)" : ""));
            if (delegate.onCall)
                delegate.onCall();
        });
    }

    std::string withFlag(std::string_view event) const {
        // The view is held weakly: once it is gone this reports the modal as down.
        auto shown = view.lock();
        return std::string(event) + (shown && shown->showingModalView() ? " (modal up)" : " (modal down)");
    }

    std::shared_ptr<platform::ViewController> controller;
    platform::Rect bounds {0, 0, 320, 50};
    std::optional<Color> adBackground;
    std::optional<Color> adText;
    std::optional<platform::Date> birth;
    std::optional<MedleyLocationInfo> location;
    std::optional<std::string> genderText;
    std::optional<std::string> keywordText;
    bool testMode = false;
    std::optional<std::string> publisher;
    bool fillsGenericRequests = false;
    MedleyEventOperations eventOperations;
    std::function<void()> onCall;
    // Weak so that the delegate never keeps the view alive, which the drop test relies on.
    std::weak_ptr<MedleyView> view;
    const MedleyView* expectedView = nullptr;
    Strings calls;
};

// A solid dark-green PNG of the given point size at scale 1, as a byte string for the HTTP reply
// body.
std::string pngOf(platform::Size size) {
    auto context = platform::GraphicsContext::createBitmap(size, 1);
    context->setFillColor(Color::colorWithRed_green_blue_alpha(0, 0.5, 0, 1));
    context->fillRect({{0, 0}, size});
    auto bytes = context->makeImage()->PNGRepresentation().value();
    return std::string(bytes.begin(), bytes.end());
}

class NetworkAdapterTest : public testing::Test {
protected:
    // Points the environment's service URL at the local server and links the delegate to the
    // recording view; all members are already built by then, since they are initialized in
    // declaration order before the body runs.
    NetworkAdapterTest() {
        env.setServiceURL(server.url("/"));
        delegate->view = view;
        delegate->expectedView = view.get();
    }

    // A configuration whose only network entry has type and key; location
    // use as told.
    std::shared_ptr<MedleyConfig> configWith(int type, platform::Value key, bool locationOn = true) {
        // The entry's nid is "n" plus the type, and location_on is written as 1 or 0 under extra;
        // the text goes through JSON so the config's own parser reads it, and exactly one network
        // config must come out.
        platform::Dictionary entry {{"type", type}, {"nid", "n" + std::to_string(type)}, {"nname", "network"},
            {"priority", 1}, {"weight", 100}, {"key", std::move(key)}};
        platform::Dictionary document {{"extra", platform::Dictionary {{"location_on", locationOn ? 1 : 0}}},
            {"rations", platform::Array {platform::Value(std::move(entry))}}};
        auto text = json::JSONString(platform::Value(std::move(document)));
        auto config = std::make_shared<MedleyConfig>(delegate->medleyApplicationKey(), nullptr);
        EXPECT_TRUE(config->parseConfig_error(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), nullptr));
        EXPECT_EQ(config->adNetworkConfigs().size(), 1u) << text;
        return config;
    }

    template <typename Adapter>
    std::shared_ptr<Adapter> adapterFor(platform::Value key, bool locationOn = true) {
        // Builds the configuration for the adapter's own network type and initializes the adapter
        // with the shared delegate, the recording view and that config's single entry; no ad is
        // requested yet.
        auto config = configWith(Adapter::networkType(), std::move(key), locationOn);
        auto adapter = std::make_shared<Adapter>();
        adapter->initWithMedleyDelegate_view_config_networkConfig(
            delegate, view, config, config->adNetworkConfigs().at(0));
        return adapter;
    }

    void forceAdNetworkSDK(platform::sim::DeviceProfile::AdNetworkSDKResult result) {
        // Copies the current device profile, changes only the network SDK's result and applies it,
        // so later requests from the simulated SDK fill or not as told.
        auto profile = platform::sim::DeviceProfile::current();
        profile.adNetworkSDK = result;
        profile.apply();
    }

    // A key window whose root controller presents the delegate's full-screen screens.
    void showWindowWith(const std::shared_ptr<platform::View>& banner) {
        // The delegate's controller must be the window's root before any tap, since the
        // full-screen screens are presented from it.
        delegate->controller = root;
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->addSubview(banner);
    }

    bool runUntilReported() {
        // Runs the simulated device until the recording view has logged any event, returning what
        // runUntil reports.
        return env.runUntil([&] { return !view->events->empty(); });
    }

    tw::test::MedleyEnvironment env;
    std::vector<std::string> adRequests;
    std::mutex adRequestsMutex;
    // The handler logs each request target under the mutex, since the tests read the list too, and
    // replies with a landing-URL header and a 320 by 50 PNG.
    tw::test::LocalHTTPServer server {[this](httplib::Server& routes) {
        routes.Get("/gad/ad.php", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(adRequestsMutex);
                adRequests.push_back(request.target);
            }
            response.set_header("X-Ad-Landing-URL", "http://landing.example/");
            response.set_content(pngOf({320, 50}), "image/png");
        });
    }};
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    std::shared_ptr<TargetingDelegate> delegate = std::make_shared<TargetingDelegate>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 480));
};

// AdMob

TEST(MedleyAdapterGoogleAdMobAds, colour_text_by_colour_space_model) {
    // Monochrome repeats its first component for all three channels; RGB uses the first three and
    // ignores alpha; a pattern model, an empty list or too few RGB components give nothing. 0.2,
    // 0.4, 0.6 map to 0x33, 0x66, 0x99, and 0.5 gives 7F, so 127.5 is not rounded up.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        Model model;
        std::vector<double> components;
        std::optional<std::string> expected;
    } rows[] {
        {Model::Monochrome, {1.0, 1.0}, "FFFFFF"},
        {Model::Monochrome, {0.5, 1.0}, "7F7F7F"},
        {Model::RGB, {1.0, 0.0, 0.5, 1.0}, "FF007F"},
        {Model::RGB, {0.2, 0.4, 0.6}, "336699"},
        {Model::Pattern, {0.1, 0.2, 0.3, 0.4, 1.0}, std::nullopt},
        {Model::Monochrome, {}, std::nullopt},
        {Model::RGB, {1.0, 1.0}, std::nullopt},
        // Held to the range, NaN as 0: always six digits.
        {Model::RGB, {1.5, -0.25, nan}, "FF0000"},
        {Model::RGB, {infinity, -infinity, 2.0}, "FF00FF"},
        {Model::Monochrome, {-1e300}, "000000"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MedleyAdapterGoogleAdMobAds::hexStringFromColorComponents(row.model, row.components), row.expected)
            << static_cast<int>(row.model) << " " << row.components.size();
    EXPECT_EQ(MedleyAdapterGoogleAdMobAds::hexStringFromUIColor(Color::whiteColor()), "FFFFFF");
}

// Gender is always sent, 0 unless the answer is exactly "m" (1) or "f" (2); keywords split at each
// single space, so two spaces leave an empty kw; location goes out with six decimals only when
// location_on is 1; a delegate publisher and bounds replace the key and the 320 by 50 default.
TEST_F(NetworkAdapterTest, admob_request_follows_what_the_delegate_answers) {
    // With the SDK set to no fill only the request built from the delegate's answers matters, not
    // any reply.
    forceAdNetworkSDK(platform::sim::DeviceProfile::AdNetworkSDKResult::NoFill);
    struct Row {
        std::string name;
        std::function<void(TargetingDelegate&)> answers;
        bool locationOn;
        std::string expected;
    } rows[] {
        {"nothing implemented", [](TargetingDelegate&) {}, true, "adunit=pub-1&size=320x50&gender=0"},
        {"test mode alone gives one parameter", [](TargetingDelegate& d) { d.testMode = true; }, true,
            "adunit=pub-1&size=320x50&gender=0&param.adtest=on"},
        {"colours",
            [](TargetingDelegate& d) {
                d.adBackground = Color::whiteColor();
                d.adText = Color::colorWithWhite_alpha(0.5, 1);
            },
            true, "adunit=pub-1&size=320x50&gender=0&param.color_bg=FFFFFF&param.color_text=7F7F7F"},
        {"m", [](TargetingDelegate& d) { d.genderText = "m"; }, true, "adunit=pub-1&size=320x50&gender=1"},
        {"f", [](TargetingDelegate& d) { d.genderText = "f"; }, true, "adunit=pub-1&size=320x50&gender=2"},
        {"upper-case F", [](TargetingDelegate& d) { d.genderText = "F"; }, true, "adunit=pub-1&size=320x50&gender=0"},
        {"two spaces keep an empty word", [](TargetingDelegate& d) { d.keywordText = "fast  cars"; }, true,
            "adunit=pub-1&size=320x50&gender=0&kw=fast&kw=&kw=cars"},
        {"location allowed",
            [](TargetingDelegate& d) {
                d.location = MedleyLocationInfo {1.5, -2.25, 10};
            },
            true, "adunit=pub-1&size=320x50&gender=0&lat=1.500000&lng=-2.250000&acc=10.000000"},
        {"location not allowed",
            [](TargetingDelegate& d) {
                d.location = MedleyLocationInfo {1.5, -2.25, 10};
            },
            false, "adunit=pub-1&size=320x50&gender=0"},
        {"birthday", [](TargetingDelegate& d) { d.birth = platform::Date {643161600}; }, true,
            "adunit=pub-1&size=320x50&gender=0&birthday=1990-05-20"},
        {"publisher and bounds of the delegate",
            [](TargetingDelegate& d) {
                d.publisher = "pub-delegate";
                d.bounds = {0, 0, 728, 90};
            },
            true, "adunit=pub-delegate&size=728x90&gender=0"},
    };
    for (const Row& row : rows) {
        *delegate = TargetingDelegate();
        delegate->view = view;
        row.answers(*delegate);
        auto adapter = adapterFor<MedleyAdapterGoogleAdMobAds>("pub-1", row.locationOn);
        adapter->getAd();
        // The expected query is rebuilt from the adapter's last request, the banner's unit ID and
        // its frame size; the banner's frame and delegate must be the delegate's bounds and the
        // adapter.
        auto banner = std::dynamic_pointer_cast<GADBannerView>(adapter->adNetworkView());
        ASSERT_TRUE(banner) << row.name;
        EXPECT_EQ(GADAdServer::query(*adapter->lastRequest(), banner->adUnitID(), banner->frame().size), row.expected)
            << row.name;
        EXPECT_EQ(banner->frame(), delegate->bounds) << row.name;
        EXPECT_EQ(banner->delegate(), adapter) << row.name;
    }
}

TEST_F(NetworkAdapterTest, admob_banner_from_the_ad_server_is_received_and_its_screen_is_announced) {
    // The key's slash is sent percent-encoded as %2F, as the recorded request shows.
    auto adapter = adapterFor<MedleyAdapterGoogleAdMobAds>("ca-app-pub-7/8");
    adapter->getAd();
    EXPECT_TRUE(view->events->empty()) << "the SDK answers on a later turn";
    ASSERT_TRUE(runUntilReported());
    EXPECT_EQ(*view->events, Strings {"receive"});
    ASSERT_EQ(view->banners.size(), 1u);
    EXPECT_EQ(view->banners[0], adapter->adNetworkView());
    {
        std::lock_guard lock(adRequestsMutex);
        EXPECT_EQ(adRequests, Strings {"/gad/ad.php?adunit=ca-app-pub-7%2F8&size=320x50&gender=0"});
    }

    showWindowWith(adapter->adNetworkView());
    auto banner = std::static_pointer_cast<GADBannerView>(adapter->adNetworkView());
    // The banner presents its landing screen from root, so the tap's modal appears on root.
    banner->setRootViewController(root);
    ASSERT_TRUE(env.device.automation.tap(banner));
    EXPECT_TRUE(std::dynamic_pointer_cast<GADLandingViewController>(root->modalViewController()));
    env.device.automation.advance(platform::seconds(1));
    EXPECT_TRUE(env.device.automation.dismissModal());
    // Both notifications see the flag up: the view raises it before announcing the screen and
    // lowers it only after the dismissal is announced.
    EXPECT_EQ(delegate->calls, (Strings {"will present (modal up)", "did dismiss (modal up)"}));
    EXPECT_FALSE(view->showingModalView());
}

TEST_F(NetworkAdapterTest, admob_failures_pass_on_unchanged_and_a_detached_adapter_hears_nothing) {
    forceAdNetworkSDK(platform::sim::DeviceProfile::AdNetworkSDKResult::NoFill);
    auto adapter = adapterFor<MedleyAdapterGoogleAdMobAds>("pub-1");
    adapter->getAd();
    ASSERT_TRUE(runUntilReported());
    // The SDK's error reaches the view with its own domain and code.
    EXPECT_EQ(*view->events, Strings {"fail com.google.ads 1"});

    forceAdNetworkSDK(platform::sim::DeviceProfile::AdNetworkSDKResult::Fill);
    view->events->clear();
    adapter->getAd();
    // Detached straight after asking for a filled ad, so five simulated seconds pass with nothing
    // logged.
    adapter->stopBeingDelegate();
    env.device.automation.advance(platform::seconds(5));
    EXPECT_TRUE(view->events->empty());
}

// iAd

TEST_F(NetworkAdapterTest, iad_banner_size_follows_the_status_bar_orientation) {
    using platform::InterfaceOrientation;
    // Status bar orientation is set before each adapter is made; both portrait orientations take
    // the portrait identifier at 320 by 50, both landscape ones the landscape identifier at 480 by
    // 32, and the banner always requires both identifiers.
    const std::string portrait(platform::BannerAdView::ContentSizeIdentifierPortrait);
    const std::string landscape(platform::BannerAdView::ContentSizeIdentifierLandscape);
    struct Row {
        InterfaceOrientation orientation;
        std::string identifier;
        platform::Size size;
    } rows[] {
        {InterfaceOrientation::Portrait, portrait, {320, 50}},
        {InterfaceOrientation::PortraitUpsideDown, portrait, {320, 50}},
        {InterfaceOrientation::LandscapeRight, landscape, {480, 32}},
        {InterfaceOrientation::LandscapeLeft, landscape, {480, 32}},
    };
    for (const Row& row : rows) {
        platform::Application::sharedApplication().setStatusBarOrientation(row.orientation);
        auto adapter = adapterFor<MedleyAdapterIAd>("");
        adapter->getAd();
        auto banner = std::dynamic_pointer_cast<platform::BannerAdView>(adapter->adNetworkView());
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->currentContentSizeIdentifier(), row.identifier);
        EXPECT_EQ(banner->frame().size, row.size);
        EXPECT_EQ(banner->requiredContentSizeIdentifiers(), (std::set<std::string> {portrait, landscape}));
        EXPECT_EQ(adapter->kADBannerContentSizeIdentifierPortrait(), portrait);
        EXPECT_EQ(adapter->kADBannerContentSizeIdentifierLandscape(), landscape);
    }
}

TEST_F(NetworkAdapterTest, iad_reports_every_loaded_ad_at_the_origin_and_rotates_its_banner) {
    // Banner ads are set to fill; the first load is reported on a later turn and another after
    // advancing 30 seconds.
    env.device.automation.setBannerAds({platform::BannerAdView::Simulation::Result::Fill, 30});
    auto adapter = adapterFor<MedleyAdapterIAd>("");
    // Called before getAd, when no banner exists yet, so it must do nothing.
    adapter->rotateToOrientation(3); // without a banner: nothing
    adapter->getAd();
    EXPECT_TRUE(view->events->empty());
    ASSERT_TRUE(runUntilReported());
    auto banner = std::static_pointer_cast<platform::BannerAdView>(adapter->adNetworkView());
    // Moved off the origin; after the next load it is back at (0, 0), so each load re-places the
    // banner.
    banner->setFrame({{5, 7}, banner->frame().size});
    env.device.automation.advance(platform::seconds(30));
    EXPECT_EQ(*view->events, (Strings {"receive", "receive"}));
    EXPECT_EQ(banner->frame(), platform::Rect(0, 0, 320, 50));

    banner->setFrame({{5, 7}, banner->frame().size});
    // From (5, 7), rotating with 4 puts the banner at the origin at the landscape size; 2 returns
    // it to the portrait identifier.
    adapter->rotateToOrientation(4);
    EXPECT_EQ(banner->frame(), platform::Rect(0, 0, 480, 32));
    adapter->rotateToOrientation(2);
    EXPECT_EQ(banner->currentContentSizeIdentifier(), platform::BannerAdView::ContentSizeIdentifierPortrait);

    // Once ads stop filling, the next refresh is reported as a failure in ADErrorDomain with code
    // 3.
    env.device.automation.setBannerAds({platform::BannerAdView::Simulation::Result::NoFill, 30});
    env.device.automation.advance(platform::seconds(30));
    EXPECT_EQ(view->events->back(), "fail ADErrorDomain 3");

    // After detaching, a simulated minute of refreshes logs nothing.
    adapter->stopBeingDelegate();
    view->events->clear();
    env.device.automation.advance(platform::seconds(60));
    EXPECT_TRUE(view->events->empty());
}

TEST_F(NetworkAdapterTest, iad_refuses_only_the_fade_in_transition) {
    MedleyAdapterIAd adapter;
    for (int type = 0; type <= 8; ++type)
        EXPECT_EQ(adapter.isBannerAnimationOK(type), type != 7) << type;
}

TEST_F(NetworkAdapterTest, iad_banner_action_is_announced_around_its_screen) {
    auto adapter = adapterFor<MedleyAdapterIAd>("");
    adapter->getAd();
    ASSERT_TRUE(runUntilReported());
    showWindowWith(adapter->adNetworkView());
    ASSERT_TRUE(env.device.automation.tap(adapter->adNetworkView()));
    // The flag is already up while the banner's screen shows.
    EXPECT_TRUE(view->showingModalView());
    EXPECT_TRUE(env.device.automation.dismissModal());
    EXPECT_EQ(delegate->calls, (Strings {"will present (modal up)", "did dismiss (modal up)"}));
    EXPECT_FALSE(view->showingModalView());
}

TEST_F(NetworkAdapterTest, type_19_is_served_only_on_a_device_with_the_platform_banner_class) {
    // Each pass starts a fresh device and a new registry; the profile without the banner class
    // lists only UIPopoverController, and type 19 is registered just when the class is present.
    for (bool present : {true, false}) {
        auto profile = platform::sim::DeviceProfile::phone();
        if (!present)
            profile.platformClasses = {"UIPopoverController"};
        platform::sim::Automation::startDevice(profile);
        MedleyAdNetworkRegistry registry;
        registerBuiltInAdapters(registry);
        EXPECT_EQ(registry.adapterClassFor(19) != nullptr, present);
    }
}

// Event and generic

TEST_F(NetworkAdapterTest, event_calls_only_a_listed_operation_in_its_two_forms) {
    // The key splits at "|;|" and its second field names the operation; the plain form wins when
    // both are listed, extra fields are ignored, and a key with no second field or that is not a
    // string logs "(null)" and fails with no error. Success reports finish.
    struct Row {
        Strings listed;
        platform::Value key;
        Strings calls;
        std::string result;
        std::string warning;
    } rows[] {
        {{"showOffer"}, "x|;|showOffer", {"showOffer"}, "finish", ""},
        {{"showOffer:"}, "x|;|showOffer", {"showOffer: (the view)"}, "finish", ""},
        {{"showOffer", "showOffer:"}, "x|;|showOffer", {"showOffer"}, "finish", ""},
        {{"showOffer"}, "x|;|showOffer|;|y", {"showOffer"}, "finish", ""},
        {{}, "x|;|removeAdView", {}, "fail none",
            "Delegate does not implement function removeAdView nor removeAdView:"},
        {{"showOffer"}, "showOffer", {}, "fail none", "Delegate does not implement function (null) nor (null):"},
        {{"showOffer"}, 17, {}, "fail none", "Delegate does not implement function (null) nor (null):"},
    };
    for (const Row& row : rows) {
        // Every per-row record is cleared so each row sees only its own operations, calls, events
        // and log.
        delegate->eventOperations = {};
        delegate->calls.clear();
        view->events->clear();
        env.device.log.clear();
        for (const auto& selector : row.listed)
            delegate->listEventOperation(selector);
        auto adapter = adapterFor<MedleyAdapterEvent>(row.key);
        adapter->getAd();
        // Placed after the adapter is made, so failures of the checks below carry the key.
        SCOPED_TRACE(row.key.description());
        EXPECT_EQ(delegate->calls, row.calls);
        EXPECT_EQ(*view->events, Strings {row.result});
        if (!row.warning.empty()) {
            EXPECT_TRUE(env.device.log.contains(row.warning));
        }
    }
}

// Until the delegate says it fills requests, the adapter fails with no error and logs a warning;
// afterwards the same adapter hands the view to the delegate and reports finish.
TEST_F(NetworkAdapterTest, generic_hands_the_request_to_the_delegate_when_it_fills_requests) {
    auto adapter = adapterFor<MedleyAdapterGeneric>("");
    adapter->getAd();
    EXPECT_EQ(*view->events, Strings {"fail none"});
    EXPECT_TRUE(env.device.log.contains("Delegate does not implement medleyReceivedRequestForDeveloperToFufill"));

    view->events->clear();
    delegate->fillsGenericRequests = true;
    adapter->getAd();
    EXPECT_EQ(delegate->calls, Strings {"fill (the view)"});
    EXPECT_EQ(*view->events, Strings {"finish"});
}

// The delegate's callback drops the fixture's last pointers to the adapter and the view while
// getAd is still running; the adapter must still report finish and be gone once getAd returns.
TEST_F(NetworkAdapterTest, event_and_generic_stay_alive_while_the_delegate_drops_view_and_adapter) {
    delegate->listEventOperation("dropBanner");
    delegate->fillsGenericRequests = true;
    for (int type : {17, 16}) {
        // Copied so the log outlives the view once onCall resets it.
        auto events = view->events;
        std::shared_ptr<MedleyAdNetworkAdapter> adapter;
        if (type == 17)
            adapter = adapterFor<MedleyAdapterEvent>("x|;|dropBanner");
        else
            adapter = adapterFor<MedleyAdapterGeneric>("");
        // The application removes its banner: the view and, with it, the adapter go.
        delegate->onCall = [&] {
            // Captured by reference, so these resets clear the loop's adapter and the fixture's
            // view themselves, not copies.
            adapter.reset();
            view.reset();
        };
        std::weak_ptr<MedleyAdNetworkAdapter> weakAdapter = adapter;
        // getAd is called through a raw pointer because the shared pointer is reset during that
        // very call.
        MedleyAdNetworkAdapter* unowned = adapter.get();
        unowned->getAd();
        EXPECT_EQ(*events, Strings {"finish"}) << type;
        EXPECT_TRUE(weakAdapter.expired());
        view = std::make_shared<RecordingView>();
        delegate->view = view;
        delegate->expectedView = view.get();
        delegate->onCall = nullptr;
    }
}

} // namespace
