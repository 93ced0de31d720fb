/*
 * Checks plain view geometry and hierarchy: how frame, centre, bounds and transform relate, how
 * autoresizing shares a superview's size change, how subviews are ordered and found by tag, how
 * hit testing picks a view, and when layout runs. Rows of expected values are run through the same
 * steps, and each row's name or point is printed on failure. LayoutCounter only counts
 * layoutSubviews calls, so the last test can count layouts.
 */
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <numbers>

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

namespace {

std::shared_ptr<View> viewWithTag(Rect frame, int tag) {
    auto view = std::make_shared<View>(frame);
    view->setTag(tag);
    return view;
}

// Gives the tags of direct subviews in drawing order, back to front.
std::vector<int> tagsOf(const View& view) {
    std::vector<int> tags;
    for (auto& subview : view.subviews())
        tags.push_back(subview->tag());
    return tags;
}

// Counts how often layoutSubviews runs, without laying anything out.
class LayoutCounter final : public View {
public:
    using View::View;
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};

} // namespace

TEST(View, frame_follows_centre_bounds_and_transform) {
    struct Row {
        const char* name;
        AffineTransform transform;
        Rect frame;
    };
    // The view is 100 by 50 with centre (60, 45); a quarter turn makes the frame 50 by 100 about
    // that centre, giving (35, -5), and doubling makes it 200 by 100, giving (-40, -5).
    const Row rows[] = {
        {"identity", {}, {10, 20, 100, 50}},
        {"quarter turn", AffineTransform::makeRotation(std::numbers::pi / 2), {35, -5, 50, 100}},
        {"doubled", AffineTransform::makeScale(2, 2), {-40, -5, 200, 100}},
        {"moved", AffineTransform::makeTranslation(5, -5), {15, 15, 100, 50}},
    };
    for (const Row& row : rows) {
        // In every row the transform changes only the frame, never the centre or bounds.
        View view(Rect(10, 20, 100, 50));
        view.setTransform(row.transform);
        EXPECT_EQ(view.frame(), row.frame) << row.name;
        EXPECT_EQ(view.center(), (Point {60, 45})) << row.name;
        EXPECT_EQ(view.bounds(), Rect(0, 0, 100, 50)) << row.name;
    }
    View view(Rect(0, 0, 10, 10));
    view.setCenter({100, 100});
    EXPECT_EQ(view.frame(), Rect(95, 95, 10, 10));
    // Changing the bounds keeps the centre, so 20 by 20 about (100, 100) starts at (90, 90).
    view.setBounds({5, 5, 20, 20});
    EXPECT_EQ(view.frame(), Rect(90, 90, 20, 20));
}

TEST(View, autoresizing_shares_a_size_change_among_the_flexible_parts_in_proportion) {
    struct Row {
        const char* name;
        unsigned mask;
        Rect before;
        Rect after;
    };
    // The parent goes from 320 by 480 to 480 by 320, so width grows by 160 and height shrinks by
    // 160; for example the left margin of 40 and width of 120 share the 160 in the ratio 40 to
    // 120, giving a margin of 80 and a width of 240.
    const Row rows[] = {
        {"fixed", View::AutoresizingNone, {10, 10, 100, 100}, {10, 10, 100, 100}},
        {"width and height", View::FlexibleWidth | View::FlexibleHeight, {0, 0, 320, 480}, {0, 0, 480, 320}},
        {"centred", View::FlexibleLeftMargin | View::FlexibleRightMargin, {110, 0, 100, 50}, {190, 0, 100, 50}},
        {"pinned bottom right", View::FlexibleLeftMargin | View::FlexibleTopMargin, {270, 430, 50, 50},
            {430, 270, 50, 50}},
        {"width with right margin", View::FlexibleWidth | View::FlexibleRightMargin, {0, 0, 160, 480},
            {0, 0, 240, 480}},
        {"left margin and width in proportion", View::FlexibleLeftMargin | View::FlexibleWidth, {40, 0, 120, 10},
            {80, 0, 240, 10}},
        {"margins both zero share equally", View::FlexibleLeftMargin | View::FlexibleRightMargin, {0, 0, 320, 10},
            {80, 0, 320, 10}},
        {"bottom margin shrinks", View::FlexibleBottomMargin, {0, 400, 320, 80}, {0, 400, 320, 80}},
    };
    for (const Row& row : rows) {
        // A fresh parent and child per row, so the rows don't affect each other.
        auto parent = std::make_shared<View>(Rect(0, 0, 320, 480));
        auto child = std::make_shared<View>(row.before);
        child->setAutoresizingMask(row.mask);
        parent->addSubview(child);
        parent->setFrame({0, 0, 480, 320});
        EXPECT_EQ(child->frame(), row.after) << row.name;
    }

    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto grandchild = std::make_shared<View>(Rect(10, 10, 80, 80));
    child->setAutoresizingMask(View::FlexibleWidth);
    grandchild->setAutoresizingMask(View::FlexibleWidth);
    parent->addSubview(child);
    child->addSubview(grandchild);
    // The child grows from 100 to 200 and passes its own change on, so the grandchild's 80 grows
    // to 180.
    parent->setBounds({0, 0, 200, 100});
    EXPECT_EQ(grandchild->frame(), Rect(10, 10, 180, 80));
    // With autoresizing turned off on the parent, shrinking it leaves the child at 200.
    parent->setAutoresizesSubviews(false);
    parent->setBounds({0, 0, 50, 100});
    EXPECT_EQ(child->frame(), Rect(0, 0, 200, 100));
}

TEST(View, subviews_keep_drawing_order_and_tags_are_found_depth_first) {
    auto root = viewWithTag({}, 1);
    auto a = viewWithTag({}, 2), b = viewWithTag({}, 3), c = viewWithTag({}, 4), d = viewWithTag({}, 5);
    root->addSubview(a);
    root->addSubview(b);
    root->addSubview(c);
    // The order goes from 2, 3, 4 to 3, 4, 2; sending a back restores 2, 3, 4 and inserting d at 1
    // gives 2, 5, 3, 4.
    root->bringSubviewToFront(a);
    EXPECT_EQ(tagsOf(*root), (std::vector<int> {3, 4, 2}));
    root->sendSubviewToBack(a);
    root->insertSubview_atIndex(d, 1);
    // An index past the end puts c last, where it already was, so the order stays the same.
    root->insertSubview_atIndex(c, 99);
    EXPECT_EQ(tagsOf(*root), (std::vector<int> {2, 5, 3, 4}));

    auto deep = viewWithTag({}, 7);
    a->addSubview(deep);
    auto later = viewWithTag({}, 7);
    c->addSubview(later);
    // Both deep and later carry tag 7; deep hangs under a, the first subview, so the depth-first
    // search meets it first; the root itself matches its own tag.
    EXPECT_EQ(root->viewWithTag(7), deep);
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_EQ(root->viewWithTag(42), nullptr);

    // Moving a view takes it from its old superview; a view cannot go inside itself.
    b->addSubview(deep);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(deep->superview(), b);
    // Putting root inside its own descendant is refused and changes nothing.
    deep->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_TRUE(deep->subviews().empty());

    // After removal the superview no longer holds the view, so dropping the last local reference
    // frees it.
    std::weak_ptr<View> gone = deep;
    deep->removeFromSuperview();
    EXPECT_EQ(deep->superview(), nullptr);
    deep.reset();
    EXPECT_TRUE(gone.expired());
}

TEST(View, hit_testing_skips_what_cannot_be_touched_and_follows_transforms) {
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 320, 480));
    window->setTag(1);
    auto panel = viewWithTag({0, 0, 160, 240}, 2);
    auto hidden = viewWithTag({0, 0, 50, 50}, 3);
    hidden->setHidden(true);
    auto faded = viewWithTag({50, 0, 50, 50}, 4);
    faded->setAlpha(0.001);
    auto inert = viewWithTag({100, 0, 50, 50}, 5);
    inert->setUserInteractionEnabled(false);
    auto front = viewWithTag({0, 100, 160, 50}, 6);
    auto back = viewWithTag({0, 100, 160, 100}, 7);
    auto turned = viewWithTag({200, 200, 100, 20}, 8);
    turned->setTransform(platform::AffineTransform::makeRotation(std::numbers::pi / 2));
    for (auto& view : {hidden, faded, inert, back, front})
        panel->addSubview(view);
    window->addSubview(panel);
    window->addSubview(turned);

    struct Row {
        Point point;
        int tag;
    };
    // Hidden, nearly transparent and non-interactive views all fall through to the panel; where
    // front and back overlap, front wins because it was added last.
    const Row rows[] = {
        {{10, 10}, 2},
        {{60, 10}, 2},
        {{110, 10}, 2},
        {{10, 110}, 6},
        {{10, 170}, 7},
        {{200, 100}, 1},
        {{250, 175}, 8},
        {{290, 210}, 1},
        {{319.9, 479.9}, 1},
    };
    for (const Row& row : rows) {
        auto hit = window->hitTest_withEvent(row.point, nullptr);
        ASSERT_TRUE(hit) << row.point.description();
        EXPECT_EQ(hit->tag(), row.tag) << row.point.description();
    }
    // The right edge at x 320 lies outside the 320-wide window, while 319.9 is still inside.
    EXPECT_EQ(window->hitTest_withEvent({320, 10}, nullptr), nullptr);

    // A null view means window coordinates; the point lies 35 above the turned view's centre (50,
    // 10), which the rotation maps to (15, 10) in its own space.
    Point inTurned = turned->convertPoint_fromView({250, 175}, nullptr);
    EXPECT_NEAR(inTurned.x, 15, 1e-9);
    EXPECT_NEAR(inTurned.y, 10, 1e-9);
    // The panel starts at the window's origin, so converting back lands on the same coordinates.
    Point back2 = turned->convertPoint_toView(inTurned, panel.get());
    EXPECT_NEAR(back2.x, 250, 1e-9);
    EXPECT_NEAR(back2.y, 175, 1e-9);
}

TEST(View, a_size_change_marks_the_view_for_one_layout) {
    auto view = std::make_shared<LayoutCounter>(Rect(0, 0, 10, 10));
    view->layoutIfNeeded();
    view->setFrame({5, 5, 10, 10});
    view->layoutIfNeeded();
    // Across construction, a move that keeps the size and two layoutIfNeeded calls, exactly one
    // layout runs.
    EXPECT_EQ(view->layouts, 1);
    view->setFrame({0, 0, 20, 10});
    view->layoutIfNeeded();
    // A second call without a new change does nothing.
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    // setNeedsLayout forces one more layout even though the size is unchanged.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
}
