/*
 * Tests view animations, which set a view's stored values at once while a separate presentation
 * value moves over the duration and a completion or stop handler runs later. Animations come
 * either from a block passed to animateWithDuration or from begin/commit pairs that set duration,
 * delay, transition and a stop handler. Completions run only when simulated time is advanced, and
 * presentationOf reports what the screen shows at the current simulated time.
 */
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

using platform::AnimationTransition;
using platform::Rect;
using platform::seconds;
using platform::ViewAnimation;

namespace {

class ViewAnimationTest : public testing::Test {
protected:
    tw::test::SimulatedDevice device;
    std::vector<std::string> events;
};

} // namespace

TEST_F(ViewAnimationTest, changes_take_effect_at_once_and_the_completion_comes_after_the_duration) {
    auto view = std::make_shared<platform::View>(Rect(0, 0, 320, 50));
    ViewAnimation::animateWithDuration(
        1.0,
        [&] {
            view->setFrame({-320, 0, 320, 50});
            view->setAlpha(0);
        },
        [&](bool finished) { events.push_back(finished ? "finished" : "cut short"); });
    // The stored frame and alpha hold the end values as soon as the block returns.
    EXPECT_EQ(view->frame(), Rect(-320, 0, 320, 50));
    EXPECT_EQ(view->alpha(), 0);
    device.automation.advance(seconds(0.999));
    EXPECT_TRUE(events.empty());
    // The completion fires exactly at 1.0 s, not at 0.999 s.
    device.automation.advance(seconds(0.001));
    EXPECT_EQ(events, (std::vector<std::string> {"finished"}));
}

// A zero duration and disabled animations still defer the completion to a later turn, and the
// completions run in the order they were requested.
TEST_F(ViewAnimationTest, an_animation_never_ends_synchronously_even_without_duration_or_when_disabled) {
    ViewAnimation::animateWithDuration(0, {}, [&](bool) { events.push_back("zero"); });
    ViewAnimation::setAnimationsEnabled(false);
    ViewAnimation::animateWithDuration(5, {}, [&](bool) { events.push_back("disabled"); });
    ViewAnimation::setAnimationsEnabled(true);
    EXPECT_TRUE(events.empty());
    device.automation.advance(seconds(0));
    EXPECT_EQ(events, (std::vector<std::string> {"zero", "disabled"}));
}

TEST_F(ViewAnimationTest, committed_blocks_report_their_name_and_keep_their_context_until_they_stop) {
    auto banner = std::make_shared<platform::View>();
    auto host = std::make_shared<platform::View>();
    std::weak_ptr<platform::View> outgoing = banner;

    // The stop handler and transition are set on the outer "MedleyAdTransition" block. The inner
    // "AdResize" block gets only its duration.
    ViewAnimation::beginAnimations_context("MedleyAdTransition", banner);
    ViewAnimation::setAnimationDuration(1.0);
    ViewAnimation::setAnimationTransition_forView_cache(AnimationTransition::CurlUp, host, false);
    ViewAnimation::setAnimationDidStop(
        [&](const std::string& name, bool finished, const std::shared_ptr<void>& context) {
            events.push_back(name + (finished ? " finished" : " cut short")
                + (context.get() == outgoing.lock().get() ? " with banner" : " without banner"));
        });
    ViewAnimation::beginAnimations_context("AdResize");
    ViewAnimation::setAnimationDuration(0.5);
    // The first commit closes the inner block and the second closes the outer one. The third has
    // no block to close and adds nothing, since only two animations are in flight.
    ViewAnimation::commitAnimations();
    ViewAnimation::commitAnimations();
    ViewAnimation::commitAnimations();
    // The banner's only remaining owner is the context held by the outer animation.
    banner.reset();

    auto inFlight = ViewAnimation::animationsInFlight();
    ASSERT_EQ(inFlight.size(), 2u);
    // The inner block was committed first, so it is listed first.
    EXPECT_EQ(inFlight[0].animationID, "AdResize");
    EXPECT_EQ(inFlight[0].duration, 0.5);
    EXPECT_EQ(inFlight[1].animationID, "MedleyAdTransition");
    EXPECT_EQ(inFlight[1].transition, AnimationTransition::CurlUp);
    EXPECT_EQ(inFlight[1].transitionView.lock(), host);

    device.automation.advance(seconds(0.5));
    // AdResize ends at 0.5 s without logging, because it has no stop handler. The context is still
    // held.
    EXPECT_EQ(ViewAnimation::animationsInFlight().size(), 1u);
    EXPECT_FALSE(outgoing.expired());
    device.automation.advance(seconds(0.5));
    EXPECT_EQ(events, (std::vector<std::string> {"MedleyAdTransition finished with banner"}));
    // The outer animation stops at 1.0 s with the banner as its context, then releases it.
    EXPECT_TRUE(outgoing.expired());
    EXPECT_TRUE(ViewAnimation::animationsInFlight().empty());
}

TEST_F(ViewAnimationTest, the_screen_shows_geometry_and_alpha_part_way_easing_in_and_out) {
    auto view = std::make_shared<platform::View>(Rect(0, 0, 320, 50));
    ViewAnimation::beginAnimations_context("slide");
    ViewAnimation::setAnimationDuration(1.0);
    view->setFrame({-320, 0, 320, 50});
    view->setAlpha(0);
    // The final state is the one at commit.
    view->setFrame({-320, 10, 320, 50});
    ViewAnimation::commitAnimations();

    struct Row {
        double at;
        double x;
        double y;
        double alpha;
    };
    // Progress p shows as p²(3 − 2p).
    const Row rows[] = {{0, 0, 0, 1}, {0.25, -50, 1.5625, 0.84375}, {0.5, -160, 5, 0.5}, {0.75, -270, 8.4375, 0.15625},
        {1.0, -320, 10, 0}};
    double now = 0;
    for (auto& row : rows) {
        device.automation.advance(seconds(row.at - now));
        now = row.at;
        auto shown = ViewAnimation::presentationOf(*view);
        // The shown x and y are rebuilt as the center minus half the bounds size.
        EXPECT_DOUBLE_EQ(shown.center.x - shown.bounds.size.width / 2, row.x) << row.at;
        EXPECT_DOUBLE_EQ(shown.center.y - shown.bounds.size.height / 2, row.y) << row.at;
        EXPECT_DOUBLE_EQ(shown.alpha, row.alpha) << row.at;
        EXPECT_EQ(view->frame(), Rect(-320, 10, 320, 50)) << "the view itself holds its final values";
    }
}

TEST_F(ViewAnimationTest, a_delay_shows_the_start_a_plain_change_shows_at_once_and_current_state_carries_on) {
    auto view = std::make_shared<platform::View>(Rect(0, 0, 100, 100));
    ViewAnimation::beginAnimations_context("fade");
    ViewAnimation::setAnimationDuration(1.0);
    ViewAnimation::setAnimationDelay(1.0);
    view->setAlpha(0);
    ViewAnimation::commitAnimations();
    device.automation.advance(seconds(0.5));
    // During the 1 s delay the screen still shows the starting alpha of 1.
    EXPECT_EQ(ViewAnimation::presentationOf(*view).alpha, 1);
    device.automation.advance(seconds(1.0));
    // At 1.5 s, progress is 0.5, which eases to 0.5, so alpha is halfway between 1 and 0.
    EXPECT_DOUBLE_EQ(ViewAnimation::presentationOf(*view).alpha, 0.5);

    // A second animation from where the screen is now.
    ViewAnimation::beginAnimations_context("back");
    ViewAnimation::setAnimationBeginsFromCurrentState(true);
    ViewAnimation::setAnimationDuration(1.0);
    view->setAlpha(1);
    ViewAnimation::commitAnimations();
    // Beginning from the current state starts the new animation at the shown 0.5 instead of the
    // stored 0. Half a second in, eased progress 0.5 gives 0.5 + 0.5 × 0.5 = 0.75.
    EXPECT_DOUBLE_EQ(ViewAnimation::presentationOf(*view).alpha, 0.5);
    device.automation.advance(seconds(0.5));
    EXPECT_DOUBLE_EQ(ViewAnimation::presentationOf(*view).alpha, 0.75);

    // A change outside any animation shows at once.
    view->setAlpha(0.2);
    EXPECT_DOUBLE_EQ(ViewAnimation::presentationOf(*view).alpha, 0.2);
    device.automation.advance(seconds(0.2));
    // After the plain change, the "back" animation no longer moves the shown value.
    EXPECT_DOUBLE_EQ(ViewAnimation::presentationOf(*view).alpha, 0.2);

    ViewAnimation::setAnimationsEnabled(false);
    ViewAnimation::animateWithDuration(5, [&] { view->setAlpha(1); });
    ViewAnimation::setAnimationsEnabled(true);
    // With animations disabled, the block's change shows at once even with a 5 s duration.
    EXPECT_EQ(ViewAnimation::presentationOf(*view).alpha, 1) << "disabled animations show the end at once";
}
