// The house-ad adapter against a real ad service on 127.0.0.1: the request
// and its query, the description's validation, the image, the taps.

#include "medley/adapters/custom/MedleyAdapterCustom.h"
#include "medley/internal/MedleyConfig.h"
#include "platform/core/Format.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/net/URLConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/medley/MedleyTestSupport.h"
#include "tests/support/medley/ScriptedAdapter.h"
#include "json/JSONCoding.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using tw::test::LocalHTTPServer;

// A rotation view that records what its adapter reports.
class RecordingView : public MedleyView {
public:
    // Keeps the delivered view so adView can downcast it.
    void adapter_didReceiveAdView(MedleyAdNetworkAdapter&, const std::shared_ptr<platform::View>& view) override {
        outcomes.push_back("received");
        received = view;
    }
    void adapter_didFailAd(MedleyAdNetworkAdapter&, std::optional<platform::Error> error) override {
        // Failures are written with code and description, such as "failed 60 Custom ad: ...", or
        // as plain "failed" when no error comes.
        outcomes.push_back(error ? platform::format("failed %ld %@", error->code(), error->localizedDescription())
                                 : std::string("failed"));
    }
    std::vector<std::string> outcomes;
    std::shared_ptr<platform::View> received;
};

// Answers from its fields; presenter starts null, so launch type 2 has nothing to present from
// unless a test sets it.
class HouseAdDelegate : public tw::test::RecordingMedleyDelegate {
public:
    std::optional<platform::URL> medleyCustomAdURL() override { return customAdURL; }
    std::optional<MedleyLocationInfo> locationInfo() override { return location; }
    std::shared_ptr<platform::ViewController> viewControllerForPresentingModalView() override { return presenter; }
    void medleyWillPresentFullScreenModal() override { events.push_back("will present"); }
    void medleyDidDismissFullScreenModal() override { events.push_back("did dismiss"); }

    std::optional<platform::URL> customAdURL;
    std::optional<MedleyLocationInfo> location;
    std::shared_ptr<platform::ViewController> presenter;
};

// Renders a one-colour image at scale 1; each route's distinct size tells which image the adapter
// fetched.
platform::Bytes solidPNG(int width, int height, platform::Color color) {
    auto context = platform::GraphicsContext::createBitmap({double(width), double(height)}, 1);
    context->setFillColor(color);
    context->fillRect({0, 0, double(width), double(height)});
    return context->makeImage()->PNGRepresentation().value();
}

// The mediation ad service's house-ad part: the description, the images,
// the click pings and the landing page; every request target recorded.
class HouseAdService {
public:
    // Routes are registered when the server is built; handlers run on server threads, so the
    // description and the target list are read and written only under mutex_.
    HouseAdService() :
        server([this](httplib::Server& routes) {
            // Records the full request target, path and query together.
            auto record = [this](const httplib::Request& request) {
                std::lock_guard lock(mutex_);
                targets_.push_back(request.target);
            };
            routes.Get("/custom.php", [this, record](const httplib::Request& request, httplib::Response& response) {
                // record takes and releases the lock before this handler takes it again, since
                // std::mutex cannot be locked twice by one thread.
                record(request);
                std::lock_guard lock(mutex_);
                response.set_content(description_, "application/json");
            });
            routes.Get("/banner.png", [this, record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                auto png = solidPNG(320, 50, {1, 0, 0, 1});
                response.set_content(std::string(png.begin(), png.end()), "image/png");
            });
            routes.Get("/banner@2x.png", [this, record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                auto png = solidPNG(640, 100, {0, 0, 1, 1});
                response.set_content(std::string(png.begin(), png.end()), "image/png");
            });
            routes.Get("/icon.png", [this, record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                auto png = solidPNG(39, 39, {0, 1, 0, 1});
                response.set_content(std::string(png.begin(), png.end()), "image/png");
            });
            routes.Get("/not-an-image.png", [record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                // HTML served with an image content type, so only decoding the bytes shows the
                // data is not an image.
                response.set_content("<html>moved</html>", "image/png");
            });
            routes.Get("/click", [record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                response.set_content("ok", "text/plain");
            });
            routes.Get("/landing", [record](const httplib::Request& request, httplib::Response& response) {
                record(request);
                response.set_content("<html><body>Landing</body></html>", "text/html");
            });
        }) {}

    void setDescription(std::string text) {
        std::lock_guard lock(mutex_);
        description_ = std::move(text);
    }
    std::vector<std::string> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    // Counts targets starting with the prefix; "/click" also matches "/click?ad=7".
    std::size_t count(std::string_view prefix) const {
        std::size_t found = 0;
        for (const auto& target : targets())
            found += target.starts_with(prefix);
        return found;
    }
    // A description with the given JSON members after the defaults of a
    // banner (a member named again replaces the default).
    std::string banner(const std::string& members = "") const {
        // Defaults describe a banner with valid types, the landing and click routes and the 320x50
        // image.
        platform::Dictionary info {{"ad_text", "Play the sequel"}, {"redirect_url", server.urlText("/landing")},
            {"ad_type", 1}, {"launch_type", 1}, {"webview_animation_type", 0},
            {"metrics_url", server.urlText("/click?ad=7")}, {"img_url", server.urlText("/banner.png")}};
        std::string text = json::JSONString(platform::Value(info));
        if (!members.empty())
            text = text.substr(0, text.size() - 1) + "," + members + "}";
        return text;
    }

    mutable std::mutex mutex_;
    std::string description_;
    std::vector<std::string> targets_;
    // Declared after the mutex and containers its handlers use, so it is constructed after them
    // and destroyed before them.
    LocalHTTPServer server;
};

platform::sim::DeviceProfile profileWithScale(double scale) {
    auto profile = platform::sim::DeviceProfile::phone();
    profile.screenScale = scale;
    return profile;
}

class MedleyAdapterCustomTest : public testing::Test {
protected:
    // Scale 1 unless the retina fixture passes 2; the window is made key so tapped banners sit in
    // a visible window.
    explicit MedleyAdapterCustomTest(double scale = 1) : env(profileWithScale(scale)) {
        delegate->customAdURL = service.server.url("/custom.php");
        window->makeKeyAndVisible();
    }

    std::shared_ptr<MedleyAdapterCustom> makeAdapter(bool locationOn = false) {
        // The space and slash in the app key appear in the query as %20 and an unchanged slash.
        auto config = std::make_shared<MedleyConfig>("app key/1", nullptr);
        // location_on follows the argument; the "&" in the network id appears in the query as %26.
        std::string document = R"({"extra": {"location_on": )" + std::string(locationOn ? "1" : "0")
            + R"(}, "rations": [{"type": 9, "nid": "house&1", "nname": "house", "priority": 1, "weight": 100}]})";
        platform::Error error("", 0);
        EXPECT_TRUE(config->parseConfig_error(
            std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()), &error))
            << error.description();
        auto adapter = std::make_shared<MedleyAdapterCustom>();
        // at(0) throws if the document did not parse, so the adapter never gets a missing network
        // config.
        adapter->initWithMedleyDelegate_view_config_networkConfig(
            delegate, view, config, config->adNetworkConfigs().at(0));
        return adapter;
    }

    // One request with description; its outcome.
    std::string request(const std::string& description, bool locationOn = false) {
        service.setDescription(description);
        view->outcomes.clear();
        // A fresh adapter per request, and cleared outcomes, so front() is this request's first
        // outcome.
        adapter = makeAdapter(locationOn);
        adapter->getAd();
        // If no outcome arrives the case fails here and an empty outcome is returned.
        EXPECT_TRUE(env.runUntil([&] { return !view->outcomes.empty(); }));
        return view->outcomes.empty() ? "" : view->outcomes.front();
    }

    void TearDown() override {
        // Click pings go out without a delegate; let them end so no load is left in flight.
        EXPECT_TRUE(env.runUntil([] { return platform::URLConnection::loadsInFlight() == 0; }));
    }

    std::shared_ptr<MedleyCustomAdView> adView() const {
        // Null when nothing was received or the received view is not a custom ad view.
        return std::dynamic_pointer_cast<MedleyCustomAdView>(view->received);
    }

    void tapBanner() {
        auto banner = adView();
        ASSERT_TRUE(banner);
        // The banner is placed in the window so the automated tap can reach it; the ASSERT ends
        // the test if the tap is refused.
        window->addSubview(banner);
        ASSERT_TRUE(env.device.automation.tap(banner));
    }

    tw::test::MedleyEnvironment env;
    HouseAdService service;
    std::shared_ptr<HouseAdDelegate> delegate = std::make_shared<HouseAdDelegate>();
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    std::shared_ptr<platform::Window> window
        = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
    std::shared_ptr<MedleyAdapterCustom> adapter;
};

class MedleyAdapterCustomRetinaTest : public MedleyAdapterCustomTest {
protected:
    MedleyAdapterCustomRetinaTest() : MedleyAdapterCustomTest(2) {}
};

TEST_F(MedleyAdapterCustomTest, a_banner_arrives_with_its_image_after_the_query_without_location) {
    EXPECT_EQ(request(service.banner()), "received");
    auto targets = service.targets();
    // Exactly two requests: the description, then the image; a banner makes no click request by
    // itself.
    ASSERT_EQ(targets.size(), 2u);
    // With location off the query holds appver, country_code, appid, nid and client=1 in that
    // order, and no location fields.
    EXPECT_EQ(targets[0],
        "/custom.php?appver=300&country_code=" + platform::Locale::currentLocaleIdentifier()
            + "&appid=app%20key/1&nid=house%261&client=1");
    EXPECT_EQ(targets[1], "/banner.png");
    auto banner = adView();
    ASSERT_TRUE(banner);
    EXPECT_EQ(adapter->adNetworkView(), banner);
    // At scale 1 the frame takes the image's 320x50 point size.
    EXPECT_EQ(banner->frame(), platform::Rect(0, 0, 320, 50));
    EXPECT_EQ(banner->image()->size(), (platform::Size {320, 50}));
    EXPECT_EQ(banner->redirectURL(), service.server.url("/landing"));
    EXPECT_EQ(banner->clickMetricsURL(), service.server.url("/click?ad=7"));
    EXPECT_FALSE(adapter->isRequesting());
    EXPECT_FALSE(adapter->shouldSendExMetric());
}

TEST_F(MedleyAdapterCustomTest, location_text_is_the_delegates_fix_or_zeros_and_the_time_is_the_requests) {
    struct Row {
        std::optional<MedleyLocationInfo> location;
        std::string text;
    };
    const Row rows[]
        = {{std::nullopt, "0.000000,0.000000"}, {MedleyLocationInfo {51.5, -0.125}, "51.500000,-0.125000"}};
    for (const auto& row : rows) {
        delegate->location = row.location;
        ASSERT_EQ(request(service.banner(), true), "received");
        // The second-last target is the description request, the last being the image fetch.
        std::string target = service.targets().at(service.targets().size() - 2);
        double now = platform::RunLoop::main()->clock().now().secondsSince1970;
        std::string prefix = "/custom.php?appver=300&country_code=" + platform::Locale::currentLocaleIdentifier()
            + "&appid=app%20key/1&nid=house%261&location=" + row.text + "&location_timestamp=";
        EXPECT_TRUE(target.starts_with(prefix)) << target;
        EXPECT_TRUE(target.ends_with("&client=1")) << target;
        double stamp = std::stod(target.substr(prefix.size()));
        // The timestamp must lie within 60 seconds of the clock read after the request finished.
        EXPECT_NEAR(stamp, now, 60);
    }
}

TEST_F(MedleyAdapterCustomTest, the_description_is_validated_in_order_and_each_failure_has_its_code) {
    struct Row {
        std::string description;
        std::string outcome;
    };
    // 0 and 6 are refused for ad_type while the string "5" is accepted and null reads as 0; 9
    // passes for the animation type but 10 and -1 do not. Codes: 40 connection, 50 unparsable
    // text, 60 invalid content, 70 undecodable image. The row without launch_type fails before its
    // image at port 1 is fetched, so checks run before the image request.
    const Row rows[] = {
        {service.banner(R"("ad_type": 0)"), "failed 60 Custom ad: Invalid value for ad_type - 0"},
        {service.banner(R"("ad_type": 6)"), "failed 60 Custom ad: Invalid value for ad_type - 6"},
        {service.banner(R"("ad_type": "5")"), "received"},
        {service.banner(R"("ad_type": null)"), "failed 60 Custom ad: Invalid value for ad_type - 0"},
        {service.banner(R"("launch_type": 4)"), "failed 60 Custom ad: Invalid value for launch_type - 4"},
        {service.banner(R"("webview_animation_type": -1)"),
            "failed 60 Custom ad: Invalid value for webview_animation_type - -1"},
        {service.banner(R"("webview_animation_type": 10)"),
            "failed 60 Custom ad: Invalid value for webview_animation_type - 10"},
        {service.banner(R"("webview_animation_type": 9)"), "received"},
        {R"({"ad_type": 1, "img_url": "http://127.0.0.1:1/x.png"})",
            "failed 60 Custom ad data has no 'launch_type' field"},
        {R"([{"ad_type": 1}])", "failed 60 Expected top-level dictionary in custom ad data"},
        {"<html>Not found</html>", "failed 50 Error parsing custom ad JSON from server"},
        {"", "failed 50 Error parsing custom ad JSON from server"},
        {service.banner(R"("img_url": null)"), "failed 40 Error connecting to custom ad server to fetch image"},
        {service.banner(R"("img_url": "")"), "failed 40 Error connecting to custom ad server to fetch image"},
        {service.banner(R"("img_url": ")" + service.server.urlText("/not-an-image.png") + "\""),
            "failed 70 Cannot initialize custom ad image from data"},
        // Bad landing and metrics addresses are logged and the ad is shown without them.
        {service.banner(R"("redirect_url": "http://[bad", "metrics_url": 7)"), "received"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(request(row.description), row.outcome) << row.description;
        // Each request must end in exactly one outcome and leave the adapter idle.
        EXPECT_EQ(view->outcomes.size(), 1u) << row.description;
        EXPECT_FALSE(adapter->isRequesting()) << row.description;
    }
    // The last row's ad is shown without landing or click address, and both problems are logged.
    EXPECT_FALSE(adView()->redirectURL());
    EXPECT_FALSE(adView()->clickMetricsURL());
    EXPECT_TRUE(env.device.log.contains("Custom ad: Malformed redirect URL string http://[bad"));
    EXPECT_TRUE(env.device.log.contains("No click metric URL for custom ad"));
}

TEST_F(MedleyAdapterCustomTest, a_connection_failing_in_either_phase_fails_with_code_40_and_its_cause) {
    // A port nothing listens on, so both the description and the image connections are refused.
    int closed = LocalHTTPServer::unusedPort();
    delegate->customAdURL = platform::URL::URLWithString("http://127.0.0.1:" + std::to_string(closed) + "/custom.php");
    EXPECT_EQ(request(service.banner()), "failed 40 Error connecting to custom ad server");

    delegate->customAdURL = service.server.url("/custom.php");
    std::string unreachableImage = "http://127.0.0.1:" + std::to_string(closed) + "/banner.png";
    EXPECT_EQ(request(service.banner(R"("img_url": ")" + unreachableImage + "\"")),
        "failed 40 Error connecting to custom ad server to fetch image");
    EXPECT_FALSE(adapter->isRequesting());

    // A description longer than any real one is cut off as a failed connection.
    std::string padded = service.banner();
    // Spaces inserted after the opening brace keep the JSON valid but push its length past the
    // limit, so the result is code 40 rather than the parse error 50.
    padded.insert(1, MedleyAdapterCustom::MaximumDescriptionLength, ' ');
    EXPECT_EQ(request(padded), "failed 40 Error connecting to custom ad server");
}

TEST_F(MedleyAdapterCustomTest, a_second_getAd_during_a_request_is_silent) {
    service.setDescription(service.banner());
    adapter = makeAdapter();
    adapter->getAd();
    // The second call comes while the first is still in flight and is ignored.
    adapter->getAd();
    ASSERT_TRUE(env.runUntil([&] { return !view->outcomes.empty(); }));
    // Five more seconds give any late duplicate a chance to appear before counting.
    env.device.automation.advance(platform::seconds(5));
    EXPECT_EQ(view->outcomes, std::vector<std::string> {"received"});
    EXPECT_EQ(service.count("/custom.php"), 1u);
}

TEST_F(MedleyAdapterCustomRetinaTest, a_retina_screen_takes_the_double_resolution_banner_or_falls_back) {
    std::string retina = service.server.urlText("/banner@2x.png");
    struct Row {
        std::string members;
        std::string imagePath;
        double scale;
        platform::Size pixels;
    };
    // At scale 2 the 640x100 address is used; an empty one falls back to img_url at scale 1. A
    // text ad's 39x39-pixel icon keeps scale 2, so its width is 19.5 points.
    const Row rows[] = {
        {R"("img_url_640x100": ")" + retina + "\"", "/banner@2x.png", 2, {640, 100}},
        {R"("img_url_640x100": "")", "/banner.png", 1, {320, 50}},
        {"", "/banner.png", 1, {320, 50}},
        // A text ad always takes img_url, and its icon keeps the screen's scale.
        {R"("ad_type": 2, "img_url_640x100": ")" + retina + R"(", "img_url": ")" + service.server.urlText("/icon.png")
                + "\"",
            "/icon.png", 2, {39, 39}},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(request(service.banner(row.members)), "received") << row.members;
        // The last target is the image the adapter chose.
        EXPECT_EQ(service.targets().back(), row.imagePath) << row.members;
        EXPECT_EQ(adapter->scale(), row.scale) << row.members;
        auto image = adView()->image();
        EXPECT_EQ(image->scale(), row.scale) << row.members;
        EXPECT_EQ(image->pixelWidth(), row.pixels.width) << row.members;
        EXPECT_EQ(image->size().width * row.scale, row.pixels.width) << row.members;
    }
}

TEST_F(MedleyAdapterCustomTest, a_tap_pings_the_click_address_once_and_opens_the_landing_page_in_the_system_browser) {
    ASSERT_EQ(request(service.banner()), "received");
    tapBanner();
    // The default launch type 1 hands the landing address to the application to open outside the
    // app.
    EXPECT_EQ(platform::Application::sharedApplication().openedURLs(),
        std::vector<platform::URL> {service.server.url("/landing")});
    // The click ping is asynchronous, so the test waits for it to reach the server.
    ASSERT_TRUE(env.runUntil([&] { return service.count("/click") == 1; }));
    EXPECT_EQ(service.count("/click?ad=7"), 1u);
}

TEST_F(MedleyAdapterCustomTest, tap_problems_are_only_logged) {
    struct Row {
        std::string members;
        std::string line;
        std::size_t pings;
    };
    // Ping counts are cumulative across rows: launch type 3 still pings (1), a non-string redirect
    // pings (2), and rows with a null metrics address add none.
    const Row rows[] = {
        {R"("launch_type": 3)", "Custom ad: Unsupported launch type 3", 1},
        {R"("redirect_url": 12)", "Custom ad redirect URL is nil", 2},
        {R"("redirect_url": "mailbox:x", "metrics_url": null)", "Cannot open URL 'mailbox:x' for custom ad", 2},
        // No controller to present the in-app browser from.
        {R"("launch_type": 2, "metrics_url": null)",
            "Cannot open URL '" + service.server.urlText("/landing") + "' for custom ad", 2},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(request(service.banner(row.members)), "received") << row.members;
        // The log is cleared after the request, so only lines written by the tap are checked.
        env.device.log.clear();
        tapBanner();
        EXPECT_TRUE(env.device.log.contains(row.line)) << row.members;
        ASSERT_TRUE(env.runUntil([&] { return service.count("/click") == row.pings; })) << row.members;
    }
    // No row opened a URL, created a browser or raised the modal flag.
    EXPECT_TRUE(platform::Application::sharedApplication().openedURLs().empty());
    EXPECT_FALSE(adapter->webBrowserController());
    EXPECT_FALSE(view->showingModalView());
}

TEST_F(MedleyAdapterCustomTest, launch_type_2_opens_the_in_app_browser_until_the_person_closes_it) {
    auto presenter = std::make_shared<platform::ViewController>();
    window->setRootViewController(presenter);
    // The presenter is the window's root controller and the delegate hands it out for modal
    // presentation.
    delegate->presenter = presenter;
    ASSERT_EQ(request(service.banner(R"("launch_type": 2, "webview_animation_type": 7)")), "received");
    delegate->events.clear();
    tapBanner();

    auto browser = adapter->webBrowserController();
    ASSERT_TRUE(browser);
    EXPECT_EQ(presenter->modalViewController(), browser);
    // Animation type 7 from the description comes out as a cross-dissolve transition.
    EXPECT_EQ(browser->modalTransitionStyle(), platform::ViewController::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(delegate->events, std::vector<std::string> {"will present"});
    // The landing page comes over the URL loading system, from the server.
    ASSERT_TRUE(env.runUntil([&] { return service.count("/landing") == 1 && !browser->webView()->isLoading(); }));
    EXPECT_EQ(service.count("/click"), 1u);

    // Closing succeeds while the browser is shown and fails once it has been dismissed.
    EXPECT_TRUE(env.device.automation.closeBrowser());
    // Dismissal completes on a later turn, when the adapter lets go of the browser controller.
    ASSERT_TRUE(env.runUntil([&] { return !adapter->webBrowserController(); }));
    EXPECT_EQ(delegate->events, (std::vector<std::string> {"will present", "did dismiss"}));
    EXPECT_FALSE(presenter->modalViewController());
    EXPECT_FALSE(env.device.automation.closeBrowser());
}

TEST_F(MedleyAdapterCustomTest, launch_type_2_over_another_modal_screen_leaves_the_full_screen_flag_down) {
    auto presenter = std::make_shared<platform::ViewController>();
    window->setRootViewController(presenter);
    // The presenter already shows a modal controller, so the browser cannot be presented: no event
    // is sent, the flag stays down and the open failure is logged.
    presenter->presentModalViewController_animated(std::make_shared<platform::ViewController>(), false);
    delegate->presenter = presenter;
    ASSERT_EQ(request(service.banner(R"("launch_type": 2)")), "received");
    delegate->events.clear();
    tapBanner();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_FALSE(view->showingModalView());
    EXPECT_TRUE(env.device.log.contains("Cannot open URL '" + service.server.urlText("/landing") + "' for custom ad"));
}

TEST_F(MedleyAdapterCustomTest, after_stopBeingDelegate_taps_no_longer_reach_the_adapter) {
    ASSERT_EQ(request(service.banner()), "received");
    // After stopBeingDelegate a tap opens nothing.
    adapter->stopBeingDelegate();
    tapBanner();
    EXPECT_TRUE(platform::Application::sharedApplication().openedURLs().empty());
}

} // namespace
