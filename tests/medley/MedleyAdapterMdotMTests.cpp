// The MdotM adapter against a real feed server on 127.0.0.1: the feed query,
// the feed's validation, the image, the connection failures and the taps.

#include "medley/adapters/mdotm/MedleyAdapterMdotM.h"
#include "medley/internal/MedleyConfig.h"
#include "medley/internal/MedleyService.h"
#include "platform/core/Format.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PercentEscapes.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/sim/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/medley/MedleyTestSupport.h"
#include "tests/support/medley/ScriptedAdapter.h"
#include "json/JSONCoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

namespace {

using tw::test::LocalHTTPServer;

// Records each adapter callback as a string in arrival order, so one comparison covers both
// success and failure. A failure with an error becomes "failed <code> <description>", and one
// without an error becomes plain "failed". A received view is also kept so later checks and taps
// can use it.
class RecordingView : public MedleyView {
public:
    void adapter_didReceiveAdView(MedleyAdNetworkAdapter&, const std::shared_ptr<platform::View>& view) override {
        outcomes.push_back("received");
        received = view;
    }
    void adapter_didFailAd(MedleyAdNetworkAdapter&, std::optional<platform::Error> error) override {
        // For example, error code 60 with the description "X" is recorded as "failed 60 X", which
        // is the form of the expected strings in the validation table.
        outcomes.push_back(error ? platform::format("failed %ld %@", error->code(), error->localizedDescription())
                                 : std::string("failed"));
    }
    std::vector<std::string> outcomes;
    std::shared_ptr<platform::View> received;
};

// Delegate whose answers each test sets. applicationKey, when present, replaces the network's key
// in the feed query. testMode becomes test=1. presenter is the controller the landing browser is
// shown from. The full-screen modal notifications are appended to events so their order can be
// checked.
class MdotMDelegate : public tw::test::RecordingMedleyDelegate {
public:
    std::optional<std::string> MdotMApplicationKey() override { return applicationKey; }
    bool medleyTestMode() override { return testMode; }
    std::shared_ptr<platform::ViewController> viewControllerForPresentingModalView() override { return presenter; }
    void medleyWillPresentFullScreenModal() override { events.push_back("will present"); }
    void medleyDidDismissFullScreenModal() override { events.push_back("did dismiss"); }

    std::optional<std::string> applicationKey;
    bool testMode = false;
    std::shared_ptr<platform::ViewController> presenter;
};

// Renders a width by height bitmap at scale 1, fills it with opaque red and returns its PNG bytes;
// value() presumes the encoding succeeds. The feed server asks for 320 by 50, so the decoded image
// can be checked against the banner frame.
platform::Bytes solidPNG(int width, int height) {
    auto context = platform::GraphicsContext::createBitmap({double(width), double(height)}, 1);
    context->setFillColor({1, 0, 0, 1});
    context->fillRect({0, 0, double(width), double(height)});
    return context->makeImage()->PNGRepresentation().value();
}

// Local HTTP server in place of the MdotM host. It answers the feed query with whatever text
// setFeed last stored, and serves a real PNG, a non-image body labelled as PNG and a landing page.
// It records the target of every request in order, so tests can compare the exact query string and
// count how many fetches a case caused.
class MdotMFeedServer {
public:
    MdotMFeedServer() :
        server([this](httplib::Server& routes) {
            // Every route calls this first, so targets_ holds the path and query of each request
            // in arrival order. The mutex is needed because handlers run on server threads while
            // the test thread reads targets().
            auto record = [this](const httplib::Request& request) {
                std::lock_guard lock(mutex_);
                targets_.push_back(request.target);
            };
            routes.Get("/ads/feed.php", [this, record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                // The lock is taken again after record has released its own, so a setFeed from the
                // test thread cannot race with this read.
                std::lock_guard lock(mutex_);
                response.set_content(feed_, "application/json");
            });
            routes.Get("/banner.png", [record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                auto png = solidPNG(320, 50);
                response.set_content(std::string(png.begin(), png.end()), "image/png");
            });
            // Sends HTML under an image content type, so the adapter receives bytes that cannot be
            // decoded into an image; this is the case expected to fail with code 70.
            routes.Get("/not-an-image.png", [record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                response.set_content("<html>moved</html>", "image/png");
            });
            routes.Get("/landing", [record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                response.set_content("<html><body>Landing</body></html>", "text/html");
            });
        }) {}

    void setFeed(std::string text) {
        std::lock_guard lock(mutex_);
        feed_ = std::move(text);
    }
    // Returns a copy made under the lock, so the caller can inspect it while handlers keep
    // appending.
    std::vector<std::string> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    // A feed of one banner with the given JSON members after the defaults (a
    // member named again replaces the default).
    std::string banner(const std::string& members = "") const {
        // The defaults point the image and the landing page at this server and set ad_type and
        // launch_type to 1, which the tests treat as a valid banner opened through the
        // application.
        platform::Dictionary info {{"ad_text", "Play the sequel"}, {"landing_url", server.urlText("/landing")},
            {"ad_type", 1}, {"launch_type", 1}, {"img_url", server.urlText("/banner.png")}};
        std::string text = json::JSONString(platform::Value(info));
        if (!members.empty())
            text = text.substr(0, text.size() - 1) + "," + members + "}";
        return "[" + text + "]";
    }

    // Mutable so that targets(), a const method, can still lock it.
    mutable std::mutex mutex_;
    std::string feed_;
    std::vector<std::string> targets_;
    // Declared last, so it is constructed after the mutex, feed and list its handlers use, and
    // destroyed before them.
    LocalHTTPServer server;
};

class MedleyAdapterMdotMTest : public testing::Test {
protected:
    // Points the mediation service at the feed server and writes no MdotM host, so feed queries go
    // to the root of that server, as the serviceURL test shows. The window is shown so that tapped
    // banners sit in a visible hierarchy.
    MedleyAdapterMdotMTest() {
        installInfo(service.server.url("/medley/"), std::nullopt);
        window->makeKeyAndVisible();
    }

    // Installs the bundle afresh with this Info.plist.
    void installInfo(const platform::URL& medleyService, std::optional<std::string> mdotmService) {
        // Each call builds a fresh source directory. The MdotM key is written only when given, so
        // its absence can be tested. The display name and version written here are the values
        // expectedQuery puts in ua.
        tw::test::TemporaryDirectory source;
        platform::Dictionary info;
        info.set(std::string(MedleyService::InfoDictionaryKey), medleyService.absoluteString());
        if (mdotmService)
            info.set(std::string(MedleyAdapterMdotM::InfoDictionaryKey), *mdotmService);
        info.set("CFBundleDisplayName", "Whisk Game");
        info.set("CFBundleVersion", "2.1");
        ASSERT_TRUE(
            platform::PropertyList::writeToFile(platform::Value(std::move(info)), source / "Info.plist").hasValue());
        // Carries the installed bundle's "system" file, when there is one, into the new source so
        // that reinstalling keeps it. A failing ASSERT here returns only from this helper, not
        // from the test.
        auto shipped = platform::FileManager::defaultManager().contentsAtPath(env.container->bundlePath() + "/system");
        if (shipped.hasValue())
            std::ofstream(source / "system", std::ios::binary)
                .write(reinterpret_cast<const char*>(shipped.value().data()), std::streamsize(shipped.value().size()));
        ASSERT_TRUE(env.container->installBundle(source.path()).hasValue());
    }

    // Builds a one-network configuration of type 12 whose key is the publisher id. The id is
    // JSON-escaped so that ids containing quotes or ampersands still yield a valid document. A new
    // adapter is then initialised with the shared delegate, the view and that network's config.
    std::shared_ptr<MedleyAdapterMdotM> makeAdapter(const std::string& pubId = "pub 12") {
        auto config = std::make_shared<MedleyConfig>("app", nullptr);
        std::string document = R"({"rations": [{"type": 12, "nid": "m1", "nname": "mdotm", "priority": 1,
            "weight": 100, "key": )"
            + json::JSONString(platform::Value(pubId)) + "}]}";
        // The error is only read if parsing fails, to explain the failure.
        platform::Error error("", 0);
        EXPECT_TRUE(config->parseConfig_error(
            std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()), &error))
            << error.description();
        auto adapter = std::make_shared<MedleyAdapterMdotM>();
        adapter->initWithMedleyDelegate_view_config_networkConfig(
            delegate, view, config, config->adNetworkConfigs().at(0));
        return adapter;
    }

    // Each call stores the feed, clears earlier outcomes, builds a new adapter and runs the loop
    // until the view hears back. It returns the first outcome, or "" if runUntil gave up. The
    // check straight after getAd requires the answer to arrive later, never during the call.
    std::string request(const std::string& feed, const std::string& pubId = "pub 12") {
        service.setFeed(feed);
        view->outcomes.clear();
        adapter = makeAdapter(pubId);
        adapter->getAd();
        EXPECT_TRUE(view->outcomes.empty()) << "never answered from within getAd";
        EXPECT_TRUE(env.runUntil([&] { return !view->outcomes.empty(); }));
        return view->outcomes.empty() ? "" : view->outcomes.front();
    }

    // Null when nothing was received or when the received view is not a MedleyCustomAdView.
    std::shared_ptr<MedleyCustomAdView> adView() const {
        return std::dynamic_pointer_cast<MedleyCustomAdView>(view->received);
    }

    // The banner is added to the window before the tap so automation can reach it. A failed ASSERT
    // returns only from this helper.
    void tapBanner() {
        auto banner = adView();
        ASSERT_TRUE(banner);
        window->addSubview(banner);
        ASSERT_TRUE(env.device.automation.tap(banner));
    }

    // Rebuilds the exact target the adapter should request. ua reads "<display name> <version>
    // (<model>; <system name> <system version>; <locale>)" with spaces as %20 and each device
    // value percent-escaped. The size is fixed at 320 by 50 and test is 0 or 1. appKey is passed
    // already escaped; for example, "pub 12" is passed as "pub%2012".
    std::string expectedQuery(const std::string& appKey, int test) const {
        const auto& device = platform::Device::currentDevice();
        auto escaped = [](std::string_view text) { return platform::stringByAddingPercentEscapesUsingEncoding(text); };
        std::string ua = "Whisk%20Game%202.1%20(" + escaped(device.model()) + ";%20" + escaped(device.systemName())
            + "%20" + escaped(device.systemVersion()) + ";%20" + escaped(platform::Locale::currentLocaleIdentifier())
            + ")";
        return "/ads/feed.php?appver=300&v=" + device.systemVersion()
            + "&apikey=" + std::string(MedleyAdapterMdotM::APIKey) + "&appkey=" + appKey
            + "&deviceid=" + escaped(device.uniqueIdentifier()) + "&width=320&height=50&fmt=json&ua=" + ua
            + "&test=" + std::to_string(test);
    }

    // Declared first, so the environment exists before the server, delegate and views are built
    // and is destroyed after them.
    tw::test::MedleyEnvironment env;
    MdotMFeedServer service;
    std::shared_ptr<MdotMDelegate> delegate = std::make_shared<MdotMDelegate>();
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    std::shared_ptr<platform::Window> window
        = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
    std::shared_ptr<MedleyAdapterMdotM> adapter;
};

// Exactly two requests are expected, the feed query and then the image. The banner fills the 320
// by 50 frame with the served image, has no click metrics URL, and the adapter has stopped
// requesting once it answers.
TEST_F(MedleyAdapterMdotMTest, a_banner_arrives_after_the_feed_query_then_its_image) {
    EXPECT_EQ(request(service.banner()), "received");
    auto targets = service.targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], expectedQuery("pub%2012", 0));
    EXPECT_EQ(targets[1], "/banner.png");
    auto banner = adView();
    ASSERT_TRUE(banner);
    EXPECT_EQ(adapter->adNetworkView(), banner);
    EXPECT_EQ(banner->frame(), platform::Rect(0, 0, 320, 50));
    EXPECT_EQ(banner->image()->size(), (platform::Size {320, 50}));
    EXPECT_EQ(banner->redirectURL(), service.server.url("/landing"));
    EXPECT_FALSE(banner->clickMetricsURL());
    EXPECT_EQ(banner->animType(), 4);
    EXPECT_FALSE(adapter->isRequesting());
    EXPECT_TRUE(adapter->shouldSendExMetric());
}

TEST_F(MedleyAdapterMdotMTest, query_values_are_escaped_and_test_mode_and_the_delegates_key_apply) {
    struct Row {
        std::string pubId;
        std::optional<std::string> delegateKey;
        bool testMode;
        std::string appKey;
        int test;
    };
    // The second row shows every reserved character in the key percent-escaped and test mode
    // turning into test=1. The third shows the delegate's key replacing the network's publisher
    // id.
    const Row rows[] = {
        {"plain", std::nullopt, false, "plain", 0},
        {"a&b=c#d+e%f", std::nullopt, true, "a%26b%3Dc%23d%2Be%25f", 1},
        {"ignored", "delegate&key", false, "delegate%26key", 0},
    };
    for (const auto& row : rows) {
        delegate->applicationKey = row.delegateKey;
        delegate->testMode = row.testMode;
        ASSERT_EQ(request(service.banner(), row.pubId), "received") << row.pubId;
        auto targets = service.targets();
        // Each successful row adds a feed query and an image fetch to the same list, so the
        // current row's feed query is the second-to-last target.
        EXPECT_EQ(targets.at(targets.size() - 2), expectedQuery(row.appKey, row.test)) << row.pubId;
    }
}

TEST_F(MedleyAdapterMdotMTest, the_device_identifier_is_the_device_profiles_escaped_as_a_query_value) {
    auto profile = platform::sim::DeviceProfile::phone();
    profile.uniqueIdentifier = "tab 7&x=1#2+%";
    // Applied before the request so that currentDevice reports this identifier. The search
    // includes the neighbouring parameters to show the escaped value is bounded exactly.
    profile.apply();
    ASSERT_EQ(request(service.banner()), "received");
    auto feed = service.targets().at(0);
    EXPECT_NE(feed.find("&deviceid=tab%207%26x%3D1%232%2B%25&width=320&"), std::string::npos) << feed;
}

TEST_F(MedleyAdapterMdotMTest, the_feed_is_validated_in_order_and_each_failure_has_its_code) {
    struct Row {
        std::string feed;
        std::string outcome;
    };
    // As expected here, ad_type 0 and 6 fail with code 60 and the value read, while 1 and the
    // string "5" pass. A null, array or object reads as 0, and 1e30 reads as 2147483647.
    // launch_type 0, 4 and 9 fail while 1 and 3 pass. An empty array, a non-object entry and a
    // non-string img_url fail without an error. An empty or unparsable img_url gives code 40, and
    // bytes that are not an image give code 70.
    const Row rows[] = {
        {service.banner(R"("ad_type": 0)"), "failed 60 MdotM ad data: Invalid value for ad_type - 0"},
        {service.banner(R"("ad_type": 6)"), "failed 60 MdotM ad data: Invalid value for ad_type - 6"},
        {service.banner(R"("ad_type": "5")"), "received"},
        {service.banner(R"("ad_type": null)"), "failed 60 MdotM ad data: Invalid value for ad_type - 0"},
        {service.banner(R"("ad_type": [1])"), "failed 60 MdotM ad data: Invalid value for ad_type - 0"},
        {service.banner(R"("ad_type": {"v": 1})"), "failed 60 MdotM ad data: Invalid value for ad_type - 0"},
        {service.banner(R"("ad_type": 1e30)"), "failed 60 MdotM ad data: Invalid value for ad_type - 2147483647"},
        {service.banner(R"("launch_type": 0)"), "failed 60 MdotM ad data: Invalid value for launch_type - 0"},
        {service.banner(R"("launch_type": 4)"), "failed 60 MdotM ad data: Invalid value for launch_type - 4"},
        {service.banner(R"("launch_type": 3)"), "received"},
        // ad_type is checked before launch_type.
        {R"([{"img_url": "x"}])", "failed 60 MdotM ad data has no 'ad_type' field"},
        {R"([{"ad_type": 1, "launch_type": 9}])", "failed 60 MdotM ad data: Invalid value for launch_type - 9"},
        {R"([{"ad_type": 1}])", "failed 60 MdotM ad data has no 'launch_type' field"},
        {R"({"ad_type": 1, "launch_type": 1})", "failed 60 Expected top-level dictionary in MdotM ad data"},
        {"[]", "failed"},
        {"[7, {}]", "failed"},
        {"<html>Not found</html>", "failed 50 Error parsing MdotM ad JSON from server"},
        {service.banner(R"("img_url": 7)"), "failed"},
        {service.banner(R"("img_url": "")"), "failed 40 Error connecting to MdotM to fetch image"},
        {service.banner(R"("img_url": "not a url")"), "failed 40 Error connecting to MdotM to fetch image"},
        {service.banner(R"("img_url": ")" + service.server.urlText("/not-an-image.png") + "\""),
            "failed 70 Cannot initialize MdotM ad image from data"},
        // A text that is no string is missing; a bad landing address is logged and the ad shown without it.
        {service.banner(R"("ad_text": 5, "landing_url": "http://[bad")"), "received"},
    };
    for (const auto& row : rows) {
        // Every row uses a new adapter and must produce exactly one callback and leave the adapter
        // not requesting.
        EXPECT_EQ(request(row.feed), row.outcome) << row.feed;
        EXPECT_EQ(view->outcomes.size(), 1u) << row.feed;
        EXPECT_FALSE(adapter->isRequesting()) << row.feed;
    }
    // adView still holds the last row's banner, whose malformed landing address was dropped.
    EXPECT_FALSE(adView()->redirectURL());
    EXPECT_TRUE(env.device.log.contains("MdotM ad: Malformed redirect URL string http://[bad"));
}

TEST_F(MedleyAdapterMdotMTest, a_connection_failing_in_either_phase_fails_with_code_40) {
    // Nothing listens on this port, so connecting to it fails.
    std::string closed = "http://127.0.0.1:" + std::to_string(LocalHTTPServer::unusedPort());
    // The first case sends the feed query to the closed port. The second uses the working feed
    // server but points only the image at the closed port. Both phases report the same code, 40.
    installInfo(service.server.url("/"), closed + "/");
    EXPECT_EQ(request(service.banner()), "failed 40 Error connecting to MdotM ad server");
    EXPECT_FALSE(adapter->isRequesting());

    installInfo(service.server.url("/"), std::nullopt);
    EXPECT_EQ(request(service.banner(R"("img_url": ")" + closed + "/banner.png\"")),
        "failed 40 Error connecting to MdotM to fetch image");
    EXPECT_FALSE(adapter->isRequesting());
}

TEST_F(MedleyAdapterMdotMTest, the_mdotm_host_is_the_configured_one_else_the_mediation_services) {
    struct Row {
        std::optional<std::string> configured;
        std::string expected;
    };
    // An https address is used as written. No entry, an ftp address or a relative path all fall
    // back to the root of the mediation service's host, not to its /medley/ path.
    const Row rows[] = {
        {std::nullopt, service.server.urlText("/")},
        {"https://mdotm.example/feeds/", "https://mdotm.example/feeds/"},
        {"ftp://mdotm.example/", service.server.urlText("/")},
        {"/relative", service.server.urlText("/")},
    };
    for (const auto& row : rows) {
        installInfo(service.server.url("/medley/"), row.configured);
        EXPECT_EQ(MedleyAdapterMdotM::serviceURL().absoluteString(), row.expected);
    }
}

// Launch type 1 hands the landing URL to the application. Five seconds later the server has still
// seen only the feed and image requests, so the tap sent nothing of its own.
TEST_F(MedleyAdapterMdotMTest, a_launch_type_1_tap_opens_the_landing_page_and_sends_no_ping) {
    ASSERT_EQ(request(service.banner()), "received");
    tapBanner();
    EXPECT_EQ(platform::Application::sharedApplication().openedURLs(),
        std::vector<platform::URL> {service.server.url("/landing")});
    env.device.automation.advance(platform::seconds(5));
    EXPECT_EQ(service.targets().size(), 2u);
}

// With launch_type 2 the browser is presented only from a delegate controller that is not already
// presenting. In both refused cases neither the "will present" event nor the view's modal flag
// appears.
TEST_F(MedleyAdapterMdotMTest, launch_type_2_raises_the_full_screen_flag_only_when_the_browser_shows) {
    ASSERT_EQ(request(service.banner(R"("launch_type": 2)")), "received");
    // No controller to present from.
    tapBanner();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_FALSE(view->showingModalView());

    // A controller already presenting something else.
    auto presenter = std::make_shared<platform::ViewController>();
    window->setRootViewController(presenter);
    presenter->presentModalViewController_animated(std::make_shared<platform::ViewController>(), false);
    delegate->presenter = presenter;
    tapBanner();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_FALSE(view->showingModalView());
    presenter->dismissModalViewControllerAnimated(false);

    tapBanner();
    auto browser = adapter->webBrowserController();
    ASSERT_TRUE(browser);
    EXPECT_EQ(presenter->modalViewController(), browser);
    EXPECT_EQ(delegate->events, std::vector<std::string> {"will present"});
    // The third target is the landing page, loaded by the presented browser.
    ASSERT_TRUE(env.runUntil([&] { return !browser->webView()->isLoading() && service.targets().size() == 3; }));
    EXPECT_EQ(service.targets().back(), "/landing");
    EXPECT_TRUE(env.device.automation.closeBrowser());
    // Closing the browser releases the adapter's controller, and only then does "did dismiss"
    // follow "will present".
    ASSERT_TRUE(env.runUntil([&] { return !adapter->webBrowserController(); }));
    EXPECT_EQ(delegate->events, (std::vector<std::string> {"will present", "did dismiss"}));
}

} // namespace
