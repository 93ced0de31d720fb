/*
 * Tests the banner ad view: its content size per identifier and device kind, the automatic load
 * cycle driven by the simulated ad results, and the tap-driven action screen.
 * RecordingBannerDelegate logs each delegate call as a string, and tests compare that log after
 * advancing simulated time or tapping.
 */
#include "platform/ui/BannerAdView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

namespace {

using platform::BannerAdView;
using Result = BannerAdView::Simulation::Result;
using Strings = std::vector<std::string>;

class RecordingBannerDelegate : public platform::BannerAdViewDelegate {
public:
    void bannerViewDidLoadAd(BannerAdView&) override { events.push_back("load"); }
    void bannerView_didFailToReceiveAdWithError(BannerAdView&, const platform::Error& error) override {
        events.push_back("fail " + error.domain() + " " + std::to_string(error.code()));
    }
    bool bannerViewActionShouldBegin_willLeaveApplication(BannerAdView&, bool willLeave) override {
        events.push_back(willLeave ? "should begin (leaving)" : "should begin");
        // allowsAction decides whether a tap goes on to present the action screen.
        return allowsAction;
    }
    void bannerViewActionDidFinish(BannerAdView&) override { events.push_back("finished"); }
    Strings events;
    bool allowsAction = true;
};

// Phone sizes are 320×50 portrait and 480×32 landscape. Tablet sizes are 768×66 and 1024×66. An
// unknown identifier has no size, and the frame then keeps its original 1×1 size. The origin stays
// at (10, 20) in every row.
TEST(BannerAdView, content_sizes_depend_on_identifier_and_device_kind) {
    struct Row {
        platform::sim::DeviceProfile profile;
        std::string_view identifier;
        std::optional<platform::Size> size;
    } rows[] {
        {platform::sim::DeviceProfile::phone(), BannerAdView::ContentSizeIdentifierPortrait, platform::Size {320, 50}},
        {platform::sim::DeviceProfile::phone(), BannerAdView::ContentSizeIdentifierLandscape, platform::Size {480, 32}},
        {platform::sim::DeviceProfile::tablet(), BannerAdView::ContentSizeIdentifierPortrait, platform::Size {768, 66}},
        {platform::sim::DeviceProfile::tablet(), BannerAdView::ContentSizeIdentifierLandscape,
            platform::Size {1024, 66}},
        {platform::sim::DeviceProfile::phone(), "ADBannerContentSize320x50", std::nullopt},
    };
    for (const Row& row : rows) {
        tw::test::SimulatedDevice device(row.profile);
        EXPECT_EQ(BannerAdView::sizeForContentSizeIdentifier(row.identifier), row.size) << row.identifier;
        auto banner = BannerAdView::initWithFrame({10, 20, 1, 1});
        banner->setCurrentContentSizeIdentifier(row.identifier);
        EXPECT_EQ(banner->frame(), platform::Rect({10, 20}, row.size.value_or(platform::Size {1, 1})));
    }
}

// setBannerAds takes a result and an interval in seconds. Nothing is logged until a later turn,
// then the first load fires. The NoFill result set at 19.9 s is seen by the load at 20 s, which
// schedules the next one 20 s later. That 40 s load returns Error and uses the new 5 s interval,
// so another error comes at 45 s.
TEST(BannerAdView, loads_by_itself_on_a_later_turn_and_again_every_interval) {
    tw::test::SimulatedDevice device;
    device.automation.setBannerAds({Result::Fill, 20});
    auto delegate = std::make_shared<RecordingBannerDelegate>();
    auto banner = BannerAdView::initWithFrame({});
    banner->setDelegate(delegate);
    EXPECT_TRUE(delegate->events.empty());
    device.automation.advance(platform::seconds(0));
    EXPECT_EQ(delegate->events, Strings {"load"});
    EXPECT_TRUE(banner->isBannerLoaded());
    device.automation.advance(platform::seconds(19.9));
    EXPECT_EQ(delegate->events.size(), 1u);

    device.automation.setBannerAds({Result::NoFill, 20});
    device.automation.advance(platform::seconds(0.1));
    device.automation.setBannerAds({Result::Error, 5});
    device.automation.advance(platform::seconds(20));
    device.automation.advance(platform::seconds(5));
    EXPECT_EQ(
        delegate->events, (Strings {"load", "fail ADErrorDomain 3", "fail ADErrorDomain 1", "fail ADErrorDomain 1"}));
    EXPECT_FALSE(banner->isBannerLoaded());

    // A dropped banner loads no more.
    std::weak_ptr<BannerAdView> weak = banner;
    banner.reset();
    // The expired weak pointer shows the view's pending reloads do not keep it alive. The next 60
    // s add no events.
    EXPECT_TRUE(weak.expired());
    device.automation.advance(platform::seconds(60));
    EXPECT_EQ(delegate->events.size(), 4u);
}

TEST(BannerAdView, a_tap_runs_the_action_screen_until_the_person_closes_it) {
    tw::test::SimulatedDevice device;
    auto root = std::make_shared<platform::ViewController>();
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 480));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<RecordingBannerDelegate>();
    auto banner = BannerAdView::initWithFrame({0, 0, 320, 50});
    banner->setDelegate(delegate);
    root->view()->addSubview(banner);

    // A tap before any ad has loaded reaches the banner but asks the delegate nothing.
    ASSERT_TRUE(device.automation.tap(banner));
    EXPECT_TRUE(delegate->events.empty()) << "no action before an ad has loaded";
    device.automation.advance(platform::seconds(0));

    // When the delegate refuses, the tap is still logged as "should begin", but no modal screen
    // appears.
    delegate->allowsAction = false;
    ASSERT_TRUE(device.automation.tap(banner));
    EXPECT_FALSE(root->modalViewController());

    delegate->allowsAction = true;
    ASSERT_TRUE(device.automation.tap(banner));
    EXPECT_TRUE(root->modalViewController());
    EXPECT_TRUE(banner->isBannerViewActionInProgress());
    // No load while the action screen is up.
    device.automation.advance(platform::seconds(120));
    EXPECT_EQ(banner->loadCount(), 1);
    EXPECT_TRUE(device.automation.dismissModal());
    EXPECT_EQ(delegate->events, (Strings {"load", "should begin", "should begin", "finished"}));
    EXPECT_FALSE(banner->isBannerViewActionInProgress());
}

} // namespace
