// Banner control from real page script: the page re-places the banner after
// the interface turned, or takes it away.

#include "app/AdManager.h"
#include "medley/internal/MedleyConfigStore.h"
#include "platform/ui/Application.h"
#include "tests/app/AppFixture.h"
#include "tests/support/medley/MedleyTestSupport.h"

#include <algorithm>

namespace {

using platform::Dictionary;
using platform::Rect;

class AdManagerPluginTest : public tw::test::AppTest {
protected:
    AdManagerPluginTest() {
        // Bounds each wait on a loop source at 5 s.
        device.mainLoop.loop->setSourceWait(std::chrono::seconds(5));
        // Clears the shared Medley configuration store here and again in the destructor, so no
        // test sees another's stored config.
        MedleyConfigStore::resetStore();
        writePlist("Info",
            Dictionary {
                {"CFBundleIdentifier", "com.example.test"}, {"MedleyServiceURL", service.base().absoluteString()}});
        writeSettings(Dictionary {
            {"Plugins", Dictionary {{"Ads", "AdManagerPlugin"}}}, {"ExternalHosts", platform::Array {"127.0.0.1"}}});
        writeStartPage(pageWith("<p>game</p>"));
        // The generic network's adapter is not connected: the banner view keeps its 320 by 50 points.
        service.setAnswer({200, tw::test::configDocument({{16, "g", 1, 100}}, 15)});
    }
    // AdManager and the application are process-wide, so the banner is removed and portrait
    // restored for the next test.
    ~AdManagerPluginTest() override {
        AdManager::getInstance()->removeAdView();
        platform::Application::sharedApplication().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        MedleyConfigStore::resetStore();
    }

    // Calls the bridge exactly as page script would: plugin "Ads", the action, no arguments.
    void send(std::string_view action) { evaluate("trellis.send('Ads', '" + std::string(action) + "', [])"); }
    // Centred horizontally and flush with the bottom; for a 320 by 480 container this is (0, 430,
    // 320, 50).
    static Rect bottomCentre(platform::Size container) {
        return Rect((container.width - 320) / 2, container.height - 50, 320, 50);
    }

    tw::test::MedleyServiceStandIn service;
};

TEST_F(AdManagerPluginTest, resetPosition_re_places_the_banner_in_the_turned_view) {
    launch();
    auto banners = bannersInWebView();
    ASSERT_EQ(banners.size(), 1u);
    auto portrait = webView()->bounds().size;
    // A square view would look the same after turning, and the check below would prove nothing.
    ASSERT_NE(portrait.width, portrait.height);
    EXPECT_EQ(banners.front()->frame(), bottomCentre(portrait));

    // The interface turns; the banner stays where it was until the page asks.
    platform::Application::sharedApplication().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeRight);
    // Swaps width and height, as the turned interface does.
    webView()->setFrame(Rect(0, 0, portrait.height, portrait.width));
    auto landscape = webView()->bounds().size;
    EXPECT_EQ(banners.front()->frame(), bottomCentre(portrait));

    send("resetPosition");
    EXPECT_EQ(loggedCount("[** Fire **] Medley deviceRotated"), 1);
    // Compares shared pointers, so the very same view object must still be there.
    EXPECT_EQ(bannersInWebView(), banners) << "re-placed, not replaced";
    EXPECT_EQ(banners.front()->frame(), bottomCentre(landscape));
    EXPECT_EQ(AdManager::getInstance()->medleyView(), banners.front());
}

TEST_F(AdManagerPluginTest, removeAds_takes_the_banner_away_until_the_next_page_load) {
    launch();
    // Waits until the first request cycle has ended in failure, so no cycle is still running when
    // the banner is removed.
    ASSERT_TRUE(device.mainLoop.loop->runUntil([&] { return logged("Fail To ReceiveAd !"); }, std::chrono::minutes(1)));
    ASSERT_EQ(bannersInWebView().size(), 1u);

    send("removeAds");
    EXPECT_TRUE(bannersInWebView().empty());
    EXPECT_FALSE(AdManager::getInstance()->medleyView());
    EXPECT_FALSE(AdManager::getInstance()->modalController());

    // Without a banner both actions log their line and change nothing; the
    // removed banner requests no more ads.
    device.log.clear();
    send("removeAds");
    send("resetPosition");
    // Forty seconds with no new log lines show that the removed banner makes no more requests.
    run(40);
    EXPECT_EQ(device.log.lines(),
        (std::vector<std::string> {"[** Fire **] Medley removeAds", "[** Fire **] Medley deviceRotated"}));
    EXPECT_TRUE(bannersInWebView().empty());

    // The reload runs the page's setup again, and the plugin adds exactly one new banner, which
    // becomes the manager's view.
    webView()->reload();
    run(5);
    EXPECT_EQ(loggedCount("now is add adview"), 1);
    auto banners = bannersInWebView();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(AdManager::getInstance()->medleyView(), banners.front());
}

} // namespace
