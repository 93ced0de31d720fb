/*
 * Exercises how a MedleyView swaps one banner for the next: at once, by a slide or fade, under a
 * flip or curl platform transition, with an adapter that refuses animation, and with a random
 * type. It checks each case by the presentation state, the rendered pixels and the animations in
 * flight. It also checks the impression and click metric pings and the escaping done by
 * MedleyMetricPing::pingURL. Each fixture test starts a view through MedleyViewFixture with a
 * scripted network 2, drives app time with advance, and compares the delegate's recorded outcomes
 * and the fake service's pings.
 */
#include "medley/internal/MedleyConfigStore.h"
#include "medley/internal/MedleyMetricPing.h"
#include "medley/internal/MedleyView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/support/medley/MedleyViewFixture.h"

#include <gtest/gtest.h>

#include <set>

using platform::Rect;
using platform::ViewAnimation;
using tw::test::AdOutcome;
using tw::test::AdScript;
using tw::test::configDocument;
using Strings = std::vector<std::string>;

namespace {

const std::string AppKey = "0123456789abcdef0123456789abcdef";

// Builds the path and query the fake service records for a metric ping with AppKey as appid and
// fixed country, version and client values; for example, ping("/exmet.php", "n2", 2) yields
// "/exmet.php?appid=<AppKey>&nid=n2&type=2&country_code=en_US&appver=300&client=1".
std::string ping(std::string_view script, std::string_view nid, int type) {
    return std::string(script) + "?appid=" + AppKey + "&nid=" + std::string(nid) + "&type=" + std::to_string(type)
        + "&country_code=en_US&appver=300&client=1";
}

class MedleyTransitionTest : public tw::test::MedleyViewFixture {
protected:
    // A view whose configuration animates with type, its request for the
    // network type 2 left pending, placed at the bottom of the screen.
    void startWithTransition(int type) {
        // With network 2's request pending, no scripted banner replaces the banners the tests pass
        // to transitionToView. Resetting the store lets each start within one test use a
        // configuration with a different transition type.
        script().outcomes = {{2, AdOutcome::Pending}};
        MedleyConfigStore::resetStore();
        start(configDocument({{2, "n2", 1, 100}}, 60, type));
        // The banner then spans y 430 to 480, so the screen row sampled at y 455 falls inside it.
        view->setFrame({0, 430, 320, 50});
    }
    std::shared_ptr<platform::View> banner(platform::Color color) {
        // Each banner is a solid 320 × 50 view at its parent's origin, so a sampled screen colour
        // tells which banner is showing at that point.
        auto made = std::make_shared<platform::View>(Rect(0, 0, 320, 50));
        made->setBackgroundColor(color);
        return made;
    }
    bool isSubview(const std::shared_ptr<platform::View>& subview) const { return subview->superview() == view; }
    // Runs the loop until the service has seen count pings, or two seconds of app time.
    bool waitForPings(std::size_t count) {
        // Returns false when the two seconds run out first, which the click test uses to assert
        // that no further ping was sent.
        return env.device.mainLoop.loop->runUntil(
            [&] { return service.pings().size() >= count; }, std::chrono::seconds(2));
    }

    const platform::Color red {1, 0, 0, 1};
    const platform::Color blue {0, 0, 1, 1};
};

// Compares only the colour channels, each within 0.02, so rounding in the rendered screen does not
// fail the check; alpha is never compared.
void expectColor(const platform::Color& actual, const platform::Color& expected) {
    EXPECT_NEAR(actual.red, expected.red, 0.02) << actual.description();
    EXPECT_NEAR(actual.green, expected.green, 0.02) << actual.description();
    EXPECT_NEAR(actual.blue, expected.blue, 0.02) << actual.description();
}

} // namespace

TEST_F(MedleyTransitionTest, the_first_banner_and_every_banner_without_animation_show_at_once) {
    startWithTransition(0);
    auto first = banner(red);
    view->transitionToView(first);
    EXPECT_TRUE(isSubview(first));
    EXPECT_EQ(first->tag(), MedleyView::BannerTag);
    EXPECT_TRUE(delegate->outcomes().empty()) << "the delegate hears later";
    advance(0);
    EXPECT_EQ(delegate->outcomes(), Strings {"animated"});

    view->transitionToView(first);
    advance(0);
    EXPECT_EQ(delegate->outcomes(), Strings {"animated"}) << "a transition to itself is ignored";

    auto second = banner(blue);
    view->transitionToView(second);
    EXPECT_FALSE(isSubview(first));
    EXPECT_TRUE(isSubview(second));
    // Type 0 means no animation, so the old banner is removed synchronously and nothing is left in
    // flight.
    EXPECT_TRUE(ViewAnimation::animationsInFlight().empty());
    advance(0);
    EXPECT_EQ(delegate->outcomes(), (Strings {"animated", "animated"}));
}

TEST_F(MedleyTransitionTest, slides_and_the_fade_move_the_new_banner_in_over_the_old_one_in_a_second) {
    struct Row {
        int type;
        double startX;
        double startAlpha;
        double halfwayX;
        double halfwayAlpha;
        // What the screen shows halfway at x = 80 and x = 240.
        bool leftIsNew;
        bool rightIsNew;
    };
    // startX and halfwayX are the offset of the presented centre from its resting x of 160. Type 5
    // starts fully off to the left at -320 and is at -160 after half a second, so x = 80 shows the
    // new blue banner and x = 240 still shows the old red one. Type 6 mirrors this from the right.
    // Type 7 keeps x and fades alpha from 0 to 0.5.
    const Row rows[] = {
        {5, -320, 1, -160, 1, true, false},
        {6, 320, 1, 160, 1, false, true},
        {7, 0, 0, 0, 0.5, false, false},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.type);
        delegate->events.clear();
        startWithTransition(row.type);
        auto old = banner(red);
        view->transitionToView(old);
        advance(0);
        auto incoming = banner(blue);
        view->transitionToView(incoming);

        // Only the presentation moves: the model frame is final at once, which is why the
        // positions below are read through presentationOf.
        EXPECT_EQ(incoming->frame(), Rect(0, 0, 320, 50)) << "its final place at once";
        EXPECT_EQ(incoming->tag(), MedleyView::BannerTag);
        // BannerTag moves to the incoming banner as soon as the transition starts, and the
        // outgoing one is left with tag 0.
        EXPECT_EQ(old->tag(), 0);
        auto shown = ViewAnimation::presentationOf(*incoming);
        EXPECT_EQ(shown.center.x - 160, row.startX);
        EXPECT_EQ(shown.alpha, row.startAlpha);
        auto inFlight = ViewAnimation::animationsInFlight();
        ASSERT_EQ(inFlight.size(), 1u);
        EXPECT_EQ(inFlight[0].animationID, "MedleyAdTransition");
        EXPECT_EQ(inFlight[0].duration, 1.0);

        advance(0.5);
        shown = ViewAnimation::presentationOf(*incoming);
        EXPECT_DOUBLE_EQ(shown.center.x - 160, row.halfwayX);
        EXPECT_DOUBLE_EQ(shown.alpha, row.halfwayAlpha);
        auto screen = platform::ViewRenderer::renderScreen();
        ASSERT_NE(screen, nullptr);
        // Screen pixels are device pixels, so points are scaled by the screen scale; y 455 is the
        // middle of the banner placed at 430.
        auto at = [&](double x) { return screen->colorAt(int(x * screen->scale()), int(455 * screen->scale())); };
        if (row.type == 7) {
            // Half-transparent blue over red blends to about (0.5, 0, 0.5) across the whole width,
            // so a single sample is enough for the fade.
            expectColor(at(80), {0.5, 0, 0.5, 1});
        } else {
            expectColor(at(80), row.leftIsNew ? blue : red);
            expectColor(at(240), row.rightIsNew ? blue : red);
        }
        EXPECT_TRUE(isSubview(old)) << "the old banner stays under it until the end";
        EXPECT_EQ(delegate->outcomes(), Strings {"animated"});

        advance(0.5);
        EXPECT_FALSE(isSubview(old));
        EXPECT_EQ(delegate->outcomes(), (Strings {"animated", "animated"}));
        EXPECT_TRUE(ViewAnimation::animationsInFlight().empty());
    }
}

TEST_F(MedleyTransitionTest, flips_and_curls_swap_the_banners_at_once_under_the_platform_transition) {
    for (int type = 1; type <= 4; ++type) {
        SCOPED_TRACE(type);
        startWithTransition(type);
        auto old = banner(red);
        view->transitionToView(old);
        auto incoming = banner(blue);
        view->transitionToView(incoming);
        EXPECT_FALSE(isSubview(old));
        EXPECT_TRUE(isSubview(incoming));
        auto inFlight = ViewAnimation::animationsInFlight();
        ASSERT_EQ(inFlight.size(), 1u);
        // For types 1 to 4, the platform transition in flight has the same numeric value as the
        // Medley type and is attached to the MedleyView itself.
        EXPECT_EQ(static_cast<int>(inFlight[0].transition), type);
        EXPECT_EQ(inFlight[0].transitionView.lock(), view);
        advance(1);
        // After the one-second transition, the view holds no previous adapter.
        EXPECT_EQ(view->lastAdapter(), nullptr);
    }
}

TEST_F(MedleyTransitionTest, an_adapter_that_refuses_the_animation_gets_an_immediate_change) {
    startWithTransition(5);
    // Network 2's adapter is asked about type 5 once and declines it. The swap then happens
    // without animation, leaving the new banner at its resting centre x of 160.
    script().refusingAnimation = {2};
    auto old = banner(red);
    view->transitionToView(old);
    auto incoming = banner(blue);
    view->transitionToView(incoming);
    EXPECT_EQ(script().animationTypesAsked, std::vector<int> {5});
    EXPECT_FALSE(isSubview(old));
    EXPECT_EQ(ViewAnimation::presentationOf(*incoming).center.x, 160);
    EXPECT_TRUE(ViewAnimation::animationsInFlight().empty());
    advance(0);
    EXPECT_EQ(delegate->outcomes(), (Strings {"animated", "animated"}));
}

TEST_F(MedleyTransitionTest, the_random_type_is_always_one_of_the_seven_animations) {
    startWithTransition(8);
    view->transitionToView(banner(red));
    for (int change = 0; change < 300; ++change)
        view->transitionToView(banner(change % 2 ? red : blue));
    advance(2);
    std::set<int> asked(script().animationTypesAsked.begin(), script().animationTypesAsked.end());
    // The first banner is shown without asking the adapter, so the 300 later changes give exactly
    // 300 asks; each of the seven animation types is expected among them.
    EXPECT_EQ(script().animationTypesAsked.size(), 300u);
    EXPECT_EQ(asked, (std::set<int> {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(view->subviews().size(), 1u) << "every outgoing banner gone at the end";
}

TEST_F(MedleyTransitionTest, impressions_are_pinged_for_banners_and_filled_requests_but_never_for_house_ads) {
    struct Row {
        const char* name;
        AdOutcome outcome;
        bool houseAd;
        bool overridden;
        std::vector<std::string> pings;
    };
    // A house ad is scripted as network 2 without metrics and sends no impression. A
    // delegate-supplied impression URL replaces the /exmet.php address, and a failed request with
    // no other network sends nothing.
    const Row rows[] = {
        {"banner", AdOutcome::BannerAtOnce, false, false, {ping("/exmet.php", "n2", 2)}},
        {"filled", AdOutcome::FinishAtOnce, false, false, {ping("/exmet.php", "n2", 2)}},
        {"house ad", AdOutcome::BannerAtOnce, true, false, {}},
        {"the delegate's address", AdOutcome::BannerAtOnce, false, true, {ping("/metrics/imp", "n2", 2)}},
        {"failed", AdOutcome::FailAtOnce, false, false, {}},
    };
    // The service keeps every ping across starts, so before counts the pings from earlier rows and
    // each row compares only the pings added after that count.
    std::size_t before = 0;
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        script().outcomes = {{2, row.outcome}};
        script().withoutMetrics = row.houseAd ? std::set<int> {2} : std::set<int> {};
        delegate->impressionURL = row.overridden ? std::optional(service.server.url("/metrics/imp")) : std::nullopt;
        start(configDocument({{2, "n2", 1, 100}}));
        // Rows that expect no ping just wait out the two seconds before comparing.
        waitForPings(before + 1);
        auto pings = service.pings();
        EXPECT_EQ(std::vector<std::string>(pings.begin() + long(before), pings.end()), row.pings);
        before = pings.size();
    }
}

TEST_F(MedleyTransitionTest, the_first_touch_on_each_adapters_banner_is_pinged_as_a_click) {
    script().outcomes = {{2, AdOutcome::BannerAtOnce}};
    start(configDocument({{2, "n2", 1, 100}}));
    ASSERT_TRUE(waitForPings(1)) << "the impression";
    view->setFrame({0, 430, 320, 50});
    auto click = ping("/exclick.php", "n2", 2);

    EXPECT_TRUE(env.device.automation.tap({100, 450}));
    ASSERT_TRUE(waitForPings(2));
    EXPECT_EQ(service.pings().back(), click);
    EXPECT_TRUE(env.device.automation.tap({200, 460}));
    // The second tap on the same adapter's banner and a hit test with a null event both leave the
    // ping count at two.
    view->pointInside_withEvent({10, 10}, nullptr);
    EXPECT_FALSE(waitForPings(3)) << "one click per adapter, and no event is no touch";

    // The next adapter's banner.
    advance(5);
    // Advancing five seconds first lets requestFreshAd be served instead of refused as too soon.
    // The new adapter's banner then gets its own impression and its own first-tap click.
    view->requestFreshAd();
    ASSERT_TRUE(waitForPings(3)) << "its impression";
    EXPECT_TRUE(env.device.automation.tap({100, 450}));
    ASSERT_TRUE(waitForPings(4));
    EXPECT_EQ(service.pings().back(), click);

    // A house ad pings its own clicks.
    script().withoutMetrics = {2};
    advance(5);
    view->requestFreshAd();
    advance(0);
    EXPECT_TRUE(env.device.automation.tap({100, 450}));
    // With metrics off for network 2, the banner counts as a house ad, and a tap on it adds no
    // ping to the service.
    EXPECT_FALSE(waitForPings(5));
}

TEST(MedleyMetricPing, values_are_escaped_so_that_they_add_no_parameters) {
    auto base = *platform::URL::URLWithString("http://metrics.example/m/exmet.php?old=1");
    // The space, & and = in the values are percent-encoded, so nid cannot add a type parameter;
    // the base URL's own query old=1 does not appear in the result.
    auto url = MedleyMetricPing::pingURL(base, "k y", "a&type=9", 12, "zh_Hant_TW");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(),
        "http://metrics.example/m/exmet.php?appid=k%20y&nid=a%26type%3D9&type=12&country_code=zh_Hant_TW&appver=300"
        "&client=1");
}
