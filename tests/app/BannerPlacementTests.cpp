/*
 * Checks that the app puts one ad banner into its web view on page load, replacing it on reload,
 * and how the banner's mediation configuration is fetched, stored and reused. The fixture points
 * the Info plist's MedleyServiceURL at the test's service and has it answer with a configuration
 * naming one network whose requests fail. It clears the shared MedleyConfigStore before and after
 * each test, so no stored configuration carries over between tests. The "Fail To ReceiveAd !" log
 * line marks that a banner has worked through its configuration. A fetched configuration lands in
 * system.dat in the documents folder, and a bundled "system" file is used when the service is
 * refused.
 */
#include "app/AdManager.h"
#include "medley/internal/MedleyConfigStore.h"
#include "platform/foundation/FileManager.h"
#include "tests/app/AppFixture.h"
#include "tests/support/medley/MedleyTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The app with its MedleyServiceURL on a mediation service stand-in.
class BannerPlacementTest : public tw::test::AppTest {
protected:
    BannerPlacementTest() {
        device.mainLoop.loop->setSourceWait(std::chrono::seconds(5));
        MedleyConfigStore::resetStore();
        writePlist("Info",
            platform::Dictionary {
                {"CFBundleIdentifier", "com.example.test"}, {"MedleyServiceURL", service.base().absoluteString()}});
        writeStartPage(pageWith("<p>game</p>"));
        // The generic network's adapter is not connected: every request fails.
        service.setAnswer({200, tw::test::configDocument({{16, "g", 1, 100}})});
    }
    // The AdManager instance is shared across tests, so its banner is removed here or the next
    // test would start with it.
    ~BannerPlacementTest() override {
        AdManager::getInstance()->removeAdView();
        MedleyConfigStore::resetStore();
    }

    tw::test::MedleyServiceStandIn service;
};

} // namespace

TEST_F(BannerPlacementTest, every_page_load_places_one_banner_at_the_bottom_centre_that_fetches_its_configuration) {
    // Lets the loopback host through the whitelist; without it the service is refused, as the
    // second test shows.
    writeSettings({{"ExternalHosts", platform::Array {"127.0.0.1"}}});
    launch();
    ASSERT_TRUE(webView());
    EXPECT_EQ(loggedCount("now is add adview"), 1);
    auto banners = bannersInWebView();
    ASSERT_EQ(banners.size(), 1u);
    auto size = webView()->bounds().size;
    // The banner is 320 by 50, centred horizontally and flush with the bottom: a 480 by 320 view
    // gives the frame (80, 270, 320, 50).
    EXPECT_EQ(banners.front()->frame(), platform::Rect((size.width - 320) / 2, size.height - 50, 320, 50));

    ASSERT_TRUE(device.mainLoop.loop->runUntil([&] { return logged("Fail To ReceiveAd !"); }, std::chrono::minutes(1)));
    EXPECT_EQ(service.configRequests(),
        std::vector<std::string> {"/getInfo.php?appid=2e4b6d24c2e92b01d6d2b66a80f7b964&appver=300&client=1"});
    auto stored
        = platform::FileManager::defaultManager().contentsAtPath(container->documentsDirectory() + "/system.dat");
    ASSERT_TRUE(stored.hasValue());
    EXPECT_EQ(std::string(stored.value().begin(), stored.value().end()), tw::test::configDocument({{16, "g", 1, 100}}));

    webView()->reload();
    run(5);
    EXPECT_EQ(loggedCount("now is add adview"), 2);
    auto replaced = bannersInWebView();
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_NE(replaced.front(), banners.front());
    EXPECT_EQ(service.configRequests().size(), 1u) << "the new banner is handed the stored configuration";
}

TEST_F(BannerPlacementTest, a_service_outside_the_whitelist_is_refused_and_the_shipped_copy_is_used) {
    bundle.write("system", tw::test::configDocument({{16, "shipped", 1, 100}}));
    launch();
    ASSERT_TRUE(device.mainLoop.loop->runUntil([&] { return logged("Fail To ReceiveAd !"); }, std::chrono::minutes(1)));
    EXPECT_TRUE(service.configRequests().empty());
    bool refused = false;
    for (auto& line : device.log.lines())
        refused |= line.starts_with("MedleyConfig: HTTP 401, cancelling " + service.base().absoluteString());
    EXPECT_TRUE(refused);
    auto config = AdManager::getInstance()->medleyView()->config();
    ASSERT_TRUE(config && config->hasConfig());
    EXPECT_EQ(config->adNetworkConfigs().front()->nid(), "shipped");
}
