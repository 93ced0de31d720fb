#include "app/AdManager.h"
#include "medley/internal/MedleyConfigStore.h"
#include "platform/ui/ViewAnimation.h"
#include "tests/support/medley/MedleyTestSupport.h"
#include "tests/support/medley/ScriptedAdapter.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::sim::DeviceProfile;
using tw::test::AdOutcome;
using tw::test::AdScript;
using Strings = std::vector<std::string>;

namespace {

// Every table entry and every lookup is expected to equal this one constant.
const std::string Key(AdManager::ApplicationKey);

DeviceProfile profileWith(bool tablet, std::string locale) {
    auto profile = tablet ? DeviceProfile::tablet() : DeviceProfile::phone();
    profile.locale = std::move(locale);
    return profile;
}

// The manager with a banner placed in a host view, the scripted network 2
// answering as told.
class AdManagerTest : public testing::Test {
protected:
    // Runs after env and service are both built; registering the scripted adapters lets the
    // config's network 2 be served by ScriptedAdapter.
    explicit AdManagerTest(const DeviceProfile& profile = DeviceProfile::phone()) : env(profile) {
        env.setServiceURL(service.base());
        service.setAnswer({200, tw::test::configDocument({{2, "n2", 1, 100}})});
        tw::test::registerScriptedAdapters();
    }

    // The default point centres the banner horizontally and puts it at the bottom.
    void place(std::shared_ptr<platform::View> in, AdManager::RelativePoint point = {0.5f, 1.0f}) {
        manager->addAdViewWithModalController_inView_relativePoint(controller, in, point);
    }
    AdScript& script() { return AdScript::shared(); }
    // Runs until the placed view's first request cycle has ended and its animations are over.
    void settle() {
        auto view = manager->medleyView();
        // Done once an adapter has been chosen and no request is running.
        ASSERT_TRUE(env.runUntil([&] { return view->currAdapter() && !view->isRequesting(); }));
        env.device.automation.advance(platform::seconds(1));
    }

    tw::test::MedleyEnvironment env;
    tw::test::MedleyServiceStandIn service;
    std::shared_ptr<AdManager> manager = std::make_shared<AdManager>();
    std::shared_ptr<platform::ViewController> controller = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::View> host = std::make_shared<platform::View>(Rect(0, 0, 320, 480));
};

class TabletAdManagerTest : public AdManagerTest {
protected:
    TabletAdManagerTest() : AdManagerTest(DeviceProfile::tablet()) {}
};

} // namespace

// Two device kinds times nine countries makes the 18 entries, all holding the same 32-character
// lowercase hex key.
TEST(AdManager, the_key_table_holds_every_device_kind_and_country) {
    AdManager manager;
    EXPECT_EQ(manager.adKeys().size(), 18u);
    for (auto kind : {"iphone", "ipad"})
        for (auto country : {"cn", "us", "de", "jp", "gb", "ca", "es", "it", "fr"})
            EXPECT_EQ(manager.adKeys().at(std::string(kind) + "-" + country), Key);
    EXPECT_EQ(Key.size(), 32u);
    EXPECT_EQ(Key.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Each row gives the expected log lines: the country code taken from the locale, or "(null)" when
// there is none; "(null)" again when that code is not in the table; then the key. Every row still
// ends up with the key, and the bounds follow only the device kind.
TEST(AdManager, the_key_is_looked_up_by_device_kind_and_country_falling_back_to_cn_and_the_phone) {
    struct Row {
        bool tablet;
        const char* locale;
        Strings logged;
    };
    const Row rows[] = {
        {false, "en_US", {"us", Key}},
        {true, "de_DE", {"de", Key}},
        {true, "sv_SE", {"se", "(null)", Key}},
        {false, "en", {"(null)", "(null)", Key}},
        {true, "zh_Hans", {"(null)", "(null)", Key}},
        {false, "es_419", {"419", "(null)", Key}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.locale);
        // A fresh device for each row, so the profile applies and the log starts empty.
        tw::test::SimulatedDevice device(profileWith(row.tablet, row.locale));
        AdManager manager;
        EXPECT_EQ(manager.medleyApplicationKey(), Key);
        EXPECT_EQ(device.log.lines(), row.logged);
        EXPECT_EQ(AdManager::isPad(), row.tablet);
        EXPECT_EQ(manager.admobBounds(), row.tablet ? Rect(0, 0, 728, 90) : Rect(0, 0, 320, 50));
    }
}

// Pending keeps the view at 320 by 50. In 320 by 480 the free space is 0 by 430, giving (0, 430).
// In 333 by 501 it is 13 by 451, and the origin is that free space times the float factors, kept
// unrounded.
TEST_F(AdManagerTest, the_banner_sits_at_the_relative_point_of_the_free_space_without_rounding) {
    script().outcomes = {{2, AdOutcome::Pending}};
    place(host);
    EXPECT_TRUE(env.device.log.contains("now is add adview"));
    auto view = manager->medleyView();
    ASSERT_EQ(view->superview(), host);
    EXPECT_EQ(view->frame(), Rect(0, 430, 320, 50)) << "320 by 50 before any banner";
    EXPECT_EQ(manager->modalController(), controller);
    EXPECT_EQ(manager->viewControllerForPresentingModalView(), controller);
    // Placing starts exactly one AdResize animation of 0.5 s.
    auto inFlight = platform::ViewAnimation::animationsInFlight();
    ASSERT_EQ(inFlight.size(), 1u);
    EXPECT_EQ(inFlight[0].animationID, "AdResize");
    EXPECT_EQ(inFlight[0].duration, 0.5);

    auto odd = std::make_shared<platform::View>(Rect(0, 0, 333, 501));
    place(odd, {0.3f, 0.7f});
    EXPECT_DOUBLE_EQ(manager->medleyView()->frame().origin.x, 13 * double(0.3f));
    EXPECT_DOUBLE_EQ(manager->medleyView()->frame().origin.y, 451 * double(0.7f));
}

TEST_F(AdManagerTest, placing_again_replaces_the_banner_and_removing_forgets_it) {
    script().outcomes = {{2, AdOutcome::Pending}};
    place(host);
    // A weak pointer lets the test see that the replaced view is released, not just detached.
    std::weak_ptr<MedleyView> first = manager->medleyView();
    place(host);
    EXPECT_TRUE(first.expired()) << "the first banner view is gone";
    EXPECT_EQ(host->subviews().size(), 1u);
    EXPECT_EQ(host->subviews().front(), manager->medleyView());

    manager->medleyView()->removeFromSuperview();
    manager->removeAdView();
    EXPECT_EQ(manager->medleyView(), nullptr);
    EXPECT_EQ(manager->modalController(), nullptr);
    EXPECT_TRUE(host->subviews().empty());

    // Nothing placed: nothing to move.
    manager->adjustAdSize();
    manager->rotateToOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(host->subviews().empty());
}

TEST_F(AdManagerTest, a_failed_request_is_logged_and_a_received_banner_re_places_the_view) {
    // No outcome is set here, and this first cycle is expected to end with the failure line.
    place(host);
    settle();
    EXPECT_TRUE(env.device.log.contains("Fail To ReceiveAd !"));

    script().outcomes = {{2, AdOutcome::BannerAtOnce}};
    script().bannerSizes = {{2, {300, 40}}};
    place(host);
    settle();
    EXPECT_TRUE(env.device.log.contains("now has received AD"));
    // A 300 by 40 banner in 320 by 480: x = (320 - 300) * 0.5 = 10 and y = 480 - 40 = 440.
    EXPECT_EQ(manager->medleyView()->frame(), Rect(10, 440, 300, 40));
}

TEST_F(TabletAdManagerTest, a_tablet_banner_is_placed_at_the_bottom_centre_of_a_tablet_screen) {
    script().outcomes = {{2, AdOutcome::BannerAtOnce}};
    script().bannerSizes = {{2, {728, 90}}};
    auto tabletHost = std::make_shared<platform::View>(Rect(0, 0, 768, 1024));
    place(tabletHost);
    // Before the banner arrives, 320 by 50 sits at ((768 - 320) / 2, 1024 - 50) = (224, 974);
    // after it arrives, 728 by 90 sits at (20, 934).
    EXPECT_EQ(manager->medleyView()->frame(), Rect(224, 974, 320, 50));
    settle();
    EXPECT_EQ(manager->medleyView()->frame(), Rect(20, 934, 728, 90));
    EXPECT_EQ(manager->admobBounds(), Rect(0, 0, 728, 90));

    // The host is not resized here, so rotating leaves the frame unchanged.
    manager->rotateToOrientation(platform::InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(manager->medleyView()->frame(), Rect(20, 934, 728, 90));
}
