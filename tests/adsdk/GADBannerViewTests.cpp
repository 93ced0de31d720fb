/*
 * Tests a banner view against a local HTTP server that plays the ad host. The fixture installs a
 * bundle whose Info.plist points the mediation service URL at that server. The server's
 * "/gad/ad.php" route records each request target and answers as the current ServerAnswer says. A
 * recording delegate turns every callback into one string, so each test compares the whole
 * sequence of events. load() starts a request, checks that nothing was answered inside
 * loadRequest, and runs the simulated main loop until the delegate has heard something. The other
 * tests cover query encoding, how each failure maps to an error, device-profile overrides,
 * replaced loads and the tap that opens the landing screen.
 */
#include "adsdk/GADAdServer.h"
#include "adsdk/GADBannerView.h"
#include "adsdk/GADLandingViewController.h"
#include "adsdk/GADRequestError.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Window.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/LocalHTTPServer.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using tw::test::LocalHTTPServer;

// Draws the given size in opaque red at scale 1, so the decoded ad image has exactly that point
// size; value() assumes the PNG encoding succeeds.
std::string pngOf(platform::Size size) {
    auto context = platform::GraphicsContext::createBitmap(size, 1);
    context->setFillColor(platform::Color::colorWithRed_green_blue_alpha(1, 0, 0, 1));
    context->fillRect({{0, 0}, size});
    auto bytes = context->makeImage()->PNGRepresentation().value();
    return std::string(bytes.begin(), bytes.end());
}

// Keeps each callback in arrival order; a failure becomes "fail <domain> <code>", the same shape
// failure() builds, so whole sequences can be compared with EXPECT_EQ.
class RecordingBannerDelegate : public GADBannerViewDelegate {
public:
    void adViewDidReceiveAd(GADBannerView&) override { events.push_back("receive"); }
    void adView_didFailToReceiveAdWithError(GADBannerView&, const platform::Error& error) override {
        events.push_back("fail " + std::string(error.domain()) + " " + std::to_string(error.code()));
    }
    void adViewWillPresentScreen(GADBannerView&) override { events.push_back("will present"); }
    void adViewDidDismissScreen(GADBannerView&) override { events.push_back("did dismiss"); }
    std::vector<std::string> events;
};

// How the test's ad server answers "/gad/ad.php".
enum class ServerAnswer { Image, NoContent, ServerError, NotAnImage };

// The event string that RecordingBannerDelegate logs for an error of the SDK's own domain with
// this code.
std::string failure(GADRequestError::Code code) { return "fail com.google.ads " + std::to_string(code); }

class GADBannerViewTest : public testing::Test {
protected:
    GADBannerViewTest() {
        device.mainLoop.loop->setSourceWait(std::chrono::seconds(5));
        // The banner's ad requests then reach this server's host and port; the first test shows
        // that the path actually requested is "/gad/ad.php", not "/medley/".
        useServiceURL(server.urlText("/medley/"));
        // A valid unit ID for every test; the failure table replaces it, and its empty ID gives
        // the invalid-request error.
        banner->setAdUnitID("ca-app-pub-1/2");
        banner->setDelegate(delegate);
    }

    // ASSERT_TRUE inside a void helper returns only from the helper, so the test goes on after a
    // failed install; the plist carries MedleyServiceURL and nothing else.
    void useServiceURL(const std::string& text) {
        tw::test::TemporaryDirectory source;
        platform::Dictionary info;
        info.set("MedleyServiceURL", text);
        ASSERT_TRUE(
            platform::PropertyList::writeToFile(platform::Value(std::move(info)), source / "Info.plist").hasValue());
        ASSERT_TRUE(container->installBundle(source.path()).hasValue());
    }

    // Loads and runs the loop until the delegate has heard something, then a few more turns.
    void load(const std::shared_ptr<GADRequest>& request = GADRequest::request()) {
        banner->loadRequest(request);
        // The answer must come on a later turn of the loop and never within the loadRequest call
        // itself.
        EXPECT_TRUE(delegate->events.empty()) << "answered within loadRequest";
        // Waits at most 120 s of loop time for the first event.
        EXPECT_TRUE(device.mainLoop.loop->runUntil([&] { return !delegate->events.empty(); }, platform::seconds(120)));
        // One more second lets a stray second callback arrive, so tests that expect exactly one
        // event can catch a duplicate.
        device.automation.advance(platform::seconds(1));
    }

    tw::test::SimulatedDevice device;
    tw::test::CurrentAppContainer container;
    // Atomic because the route handler reads it while the test thread sets it between loads; the
    // mutex below guards targets for the same reason.
    std::atomic<ServerAnswer> answer {ServerAnswer::Image};
    std::mutex targetsMutex;
    std::vector<std::string> targets;
    LocalHTTPServer server {[this](httplib::Server& routes) {
        routes.Get("/gad/ad.php", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(targetsMutex);
                targets.push_back(request.target);
            }
            switch (answer.load()) {
            case ServerAnswer::Image:
                // The landing URL travels in this header; the banner exposes it as landingURL(),
                // and the landing screen opens it.
                response.set_header("X-Ad-Landing-URL", "http://landing.example/page");
                response.set_content(pngOf({320, 50}), "image/png");
                return;
            case ServerAnswer::NoContent:
                // A 204 with no body is expected to map to the no-fill error.
                response.status = 204;
                return;
            case ServerAnswer::ServerError:
                response.status = 500;
                response.set_content("broken", "text/plain");
                return;
            // A 200 whose body is not an image; the banner reports it as a server error, just like
            // the 500 above.
            case ServerAnswer::NotAnImage:
                response.set_content("<html></html>", "text/html");
                return;
            }
        });
    }};
    std::shared_ptr<RecordingBannerDelegate> delegate = std::make_shared<RecordingBannerDelegate>();
    // This 320 by 50 frame is where size=320x50 in the query comes from.
    std::shared_ptr<GADBannerView> banner = GADBannerView::initWithFrame({0, 0, 320, 50});
};

// The empty request gives only adunit, size and gender=0. The full one adds birthday, location
// with six decimal places, one kw per keyword (the empty keyword included) and additional
// parameters prefixed "param.". Reserved characters are percent-encoded, so "/" becomes %2F, space
// %20, and "&=#+%" becomes %26%3D%23%2B%25.
TEST(GADAdServer, query_carries_every_field_of_the_request_escaped) {
    auto full = GADRequest::request();
    full->setAdditionalParameters({{"adtest", "on"}, {"color_bg", "FFFFFF"}});
    full->setLocationWithLatitude_longitude_accuracy(52.5, -13.25, 65);
    full->setGender(kGADGenderFemale);
    full->setBirthday({643161600}); // 1990-05-20
    full->setKeywords({"fast", "", "cars&=#+%"});
    struct Row {
        std::shared_ptr<GADRequest> request;
        std::string adUnit;
        platform::Size size;
        std::string expected;
    } rows[] {
        {GADRequest::request(), "unit", {320, 50}, "adunit=unit&size=320x50&gender=0"},
        {full, "ca-app-pub-1/2 x", {728, 90},
            "adunit=ca-app-pub-1%2F2%20x&size=728x90&gender=2&birthday=1990-05-20&lat=52.500000&lng=-13.250000"
            "&acc=65.000000&kw=fast&kw=&kw=cars%26%3D%23%2B%25&param.adtest=on&param.color_bg=FFFFFF"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GADAdServer::query(*row.request, row.adUnit, row.size), row.expected);
}

// The served PNG is 320 by 50, so the decoded image must keep that size; exactly one target shows
// that a single load makes a single request.
TEST_F(GADBannerViewTest, fetches_its_ad_from_the_mediation_service_host_and_draws_it) {
    load();
    EXPECT_EQ(delegate->events, std::vector<std::string> {"receive"});
    {
        std::lock_guard lock(targetsMutex);
        EXPECT_EQ(targets, std::vector<std::string> {"/gad/ad.php?adunit=ca-app-pub-1%2F2&size=320x50&gender=0"});
    }
    ASSERT_TRUE(banner->adImage());
    EXPECT_EQ(banner->adImage()->size(), platform::Size(320, 50));
    EXPECT_EQ(banner->landingURL()->absoluteString(), "http://landing.example/page");
}

// One banner is reused for every row, and events are cleared first, so each row must produce
// exactly one failure and leave no image. The empty unit ID fails as invalid even though the
// server would have served an image.
TEST_F(GADBannerViewTest, each_failure_is_one_error_of_the_sdk_domain) {
    struct Row {
        ServerAnswer answer;
        std::string adUnit;
        std::string expected;
    } rows[] {
        {ServerAnswer::Image, "", failure(GADRequestError::kGADErrorInvalidRequest)},
        {ServerAnswer::NoContent, "unit", failure(GADRequestError::kGADErrorNoFill)},
        {ServerAnswer::ServerError, "unit", failure(GADRequestError::kGADErrorServerError)},
        {ServerAnswer::NotAnImage, "unit", failure(GADRequestError::kGADErrorServerError)},
    };
    for (const Row& row : rows) {
        delegate->events.clear();
        answer = row.answer;
        banner->setAdUnitID(row.adUnit);
        load();
        EXPECT_EQ(delegate->events, std::vector<std::string> {row.expected}) << row.adUnit;
        EXPECT_FALSE(banner->adImage());
    }
}

TEST_F(GADBannerViewTest, an_unreachable_server_is_a_network_error) {
    // unusedPort gives a port that nothing listens on, so the failed connection must surface as a
    // network error.
    useServiceURL("http://127.0.0.1:" + std::to_string(LocalHTTPServer::unusedPort()) + "/");
    load();
    EXPECT_EQ(delegate->events, std::vector<std::string> {failure(GADRequestError::kGADErrorNetworkError)});
}

// The profile's ad-network result decides the outcome on its own: Fill still reports "receive".
// The final check shows that no row ever reached the server.
TEST_F(GADBannerViewTest, the_device_profile_can_force_the_outcome_without_a_server) {
    using Result = platform::sim::DeviceProfile::AdNetworkSDKResult;
    struct Row {
        Result result;
        std::string expected;
    } rows[] {
        {Result::Fill, "receive"},
        {Result::NoFill, failure(GADRequestError::kGADErrorNoFill)},
        {Result::Error, failure(GADRequestError::kGADErrorNetworkError)},
    };
    for (const Row& row : rows) {
        auto profile = platform::sim::DeviceProfile::phone();
        profile.adNetworkSDK = row.result;
        profile.apply();
        delegate->events.clear();
        load();
        EXPECT_EQ(delegate->events, std::vector<std::string> {row.expected});
    }
    EXPECT_TRUE(server.requestedPaths().empty());
}

TEST_F(GADBannerViewTest, a_replaced_load_still_answers_once) {
    // This load is overtaken by the one inside load() before the loop turns. The first load still
    // ends with one invalid-request failure, delivered before the second load's "receive", so each
    // load is answered exactly once.
    banner->loadRequest(GADRequest::request());
    load();
    EXPECT_EQ(
        delegate->events, (std::vector<std::string> {failure(GADRequestError::kGADErrorInvalidRequest), "receive"}));
}

// The banner needs a visible window and a root view controller to present from. A tap presents a
// GADLandingViewController modally on root, with the URL from the server's header. The extra
// second lets the presentation finish before dismissModal, and each step reports exactly one
// delegate event.
TEST_F(GADBannerViewTest, a_tap_presents_the_landing_screen_until_the_person_closes_it) {
    auto root = std::make_shared<platform::ViewController>();
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 480));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(banner);
    banner->setRootViewController(root);
    load();
    delegate->events.clear();

    ASSERT_TRUE(device.automation.tap(banner));
    auto landing = std::dynamic_pointer_cast<GADLandingViewController>(root->modalViewController());
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->landingURL().absoluteString(), "http://landing.example/page");
    EXPECT_EQ(delegate->events, std::vector<std::string> {"will present"});
    device.automation.advance(platform::seconds(1));
    EXPECT_TRUE(device.automation.dismissModal());
    EXPECT_EQ(delegate->events, (std::vector<std::string> {"will present", "did dismiss"}));
    EXPECT_FALSE(root->modalViewController());
}

} // namespace
