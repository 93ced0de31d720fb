/*
 * Implements the view tree's geometry, membership and event plumbing. A frame is never stored: it
 * is computed from centre, bounds size and transform, and setFrame splits a rectangle back into
 * those. Each geometry and alpha setter first reports the change to ViewAnimation. A bounds size
 * change marks the view for layout and passes the old and new sizes to each subview's
 * autoresizing. Adding, reordering and removing views all go through attach and
 * detachFromSuperview, which keep the superview link and the parent's subviews list in step and
 * fire the move hooks.
 */
#include "platform/ui/View.h"

#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// One axis of a view inside its superview: margin, length, margin.
struct AxisParts {
    double leading;
    double length;
    double trailing;
};

// Shares the change of the superview's length among the flexible parts, in
// proportion to their lengths (equally when those are all zero).
AxisParts resizedAxis(AxisParts parts, double delta, bool flexibleLeading, bool flexibleLength, bool flexibleTrailing) {
    // Pointers let one loop update whichever parts are flexible, in place.
    std::array<double*, 3> values {&parts.leading, &parts.length, &parts.trailing};
    std::array<bool, 3> flexible {flexibleLeading, flexibleLength, flexibleTrailing};
    int count = 0;
    double total = 0;
    for (std::size_t index = 0; index < values.size(); ++index) {
        if (flexible[index]) {
            ++count;
            total += *values[index];
        }
    }
    // With no flexible part, or no change in the superview's length, all three parts stay as they
    // are.
    if (count == 0 || delta == 0)
        return parts;
    for (std::size_t index = 0; index < values.size(); ++index) {
        // Example: both margins flexible at 20 and 60 with a fixed width, and the superview grows
        // by 40: total is 80, so leading gains 10 and trailing gains 30. With both margins at 0,
        // each gains 40 / 2 = 20.
        if (flexible[index])
            *values[index] += total != 0 ? delta * (*values[index] / total) : delta / count;
    }
    return parts;
}

} // namespace

View::View(const Rect& frame) { setFrame(frame); }

View::~View() = default;

Rect View::frame() const {
    // The bounds are centred on the origin so the transform turns them about the view's centre.
    // Example: bounds 100 by 50 and centre (60, 40) with no transform give a frame of (10, 15,
    // 100, 50).
    Rect local(-bounds_.size.width / 2, -bounds_.size.height / 2, bounds_.size.width, bounds_.size.height);
    if (transform_.isIdentity())
        return local.offsetBy(center_.x, center_.y);
    return transform_.apply(local).offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& frame) {
    ViewAnimation::viewWillChange(*this);
    center_ = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    // Only the size comes from the frame; the bounds origin is kept.
    Rect bounds = bounds_;
    bounds.size = frame.size;
    // setBounds reports to ViewAnimation again; inside an animation block that second report finds
    // the view already recorded.
    setBounds(bounds);
}

void View::setBounds(const Rect& bounds) {
    ViewAnimation::viewWillChange(*this);
    Size oldSize = bounds_.size;
    bounds_ = bounds;
    // Changing only the bounds origin neither marks the view for layout nor resizes subviews.
    if (oldSize != bounds_.size) {
        needsLayout_ = true;
        resizeSubviewsWithOldSize(oldSize);
    }
}

void View::setCenter(Point center) {
    ViewAnimation::viewWillChange(*this);
    center_ = center;
}

void View::setTransform(const AffineTransform& transform) {
    ViewAnimation::viewWillChange(*this);
    transform_ = transform;
}

void View::setAlpha(double alpha) {
    ViewAnimation::viewWillChange(*this);
    // A NaN fails the comparison and becomes 0; 2 becomes 1 and -0.5 becomes 0.
    alpha_ = alpha >= 0 ? std::min(alpha, 1.0) : 0.0;
}

void View::resizeSubviewsWithOldSize(Size oldSize) {
    if (!autoresizesSubviews_)
        return;
    // A copy, since a subview's resizing may change this view's subviews.
    auto subviews = subviews_;
    for (auto& subview : subviews)
        subview->resizeWithOldSuperviewSize(oldSize, bounds_.size);
}

void View::resizeWithOldSuperviewSize(Size oldSize, Size newSize) {
    unsigned mask = autoresizingMask_;
    if (mask == AutoresizingNone)
        return;
    // Margins are measured from the current frame against the old superview size, the trailing one
    // being what is left: superview width 320, x 20 and width 200 give 100.
    Rect current = frame();
    AxisParts horizontal
        = resizedAxis({current.origin.x, current.size.width, oldSize.width - current.origin.x - current.size.width},
            newSize.width - oldSize.width, mask & FlexibleLeftMargin, mask & FlexibleWidth, mask & FlexibleRightMargin);
    AxisParts vertical = resizedAxis(
        {current.origin.y, current.size.height, oldSize.height - current.origin.y - current.size.height},
        newSize.height - oldSize.height, mask & FlexibleTopMargin, mask & FlexibleHeight, mask & FlexibleBottomMargin);
    // Only leading margins and lengths are applied; the new trailing margins follow from them.
    setFrame({horizontal.leading, vertical.leading, horizontal.length, vertical.length});
}

std::shared_ptr<Window> View::window() const {
    // A view not yet owned by a shared_ptr, as during construction, has no tree and so no window.
    auto top = std::static_pointer_cast<const View>(weak_from_this().lock());
    if (!top)
        return nullptr;
    while (auto parent = top->superview())
        top = parent;
    // A detached tree, whose top is not a Window, yields null.
    return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<View>(top));
}

bool View::isDescendantOfView(const View& view) const {
    // Starts at this view, so a view counts as its own descendant; each parent is locked to stay
    // alive for its step.
    for (const View* current = this; current;) {
        if (current == &view)
            return true;
        auto parent = current->superview_.lock();
        current = parent.get();
    }
    return false;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    if (view)
        attach(view, subviews_.size());
}

void View::insertSubview_atIndex(const std::shared_ptr<View>& view, std::size_t index) {
    if (view)
        attach(view, index);
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
    // Refuses the view itself and any ancestor of this view, either of which would make a cycle.
    if (isDescendantOfView(*view))
        return;
    if (view->superview().get() == this) {
        // Only the drawing order changes.
        std::erase(subviews_, view);
        // The index applies to the list without the view: moving a in [a, b, c] to index 3 erases
        // it to [b, c], clamps 3 to 2 and gives [b, c, a].
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
        return;
    }
    // Read before the move so didMoveToWindow fires only when the view's window really changes.
    auto oldWindow = view->window();
    view->willMoveToSuperview(this);
    // Taken out of the old parent's list first, so it is never in two lists.
    view->detachFromSuperview();
    view->superview_ = std::static_pointer_cast<View>(shared_from_this());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    view->didMoveToSuperview();
    if (view->window() != oldWindow)
        view->notifyMovedToWindow();
}

void View::detachFromSuperview() {
    if (auto parent = superview_.lock()) {
        auto self = std::static_pointer_cast<View>(shared_from_this());
        std::erase(parent->subviews_, self);
    }
    superview_.reset();
}

void View::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent)
        return;
    // Keeps this view alive through its own hooks when the superview held the last reference.
    auto self = std::static_pointer_cast<View>(shared_from_this());
    auto oldWindow = window();
    willMoveToSuperview(nullptr);
    detachFromSuperview();
    didMoveToSuperview();
    // After removal the view has no window, so a notice is owed only when it had one.
    if (oldWindow)
        notifyMovedToWindow();
}

void View::willMoveToSuperview(View*) {}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    // A copy, as didMoveToWindow overrides may change the subviews.
    auto subviews = subviews_;
    for (auto& subview : subviews)
        subview->notifyMovedToWindow();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    // Uses attach's reorder path; a view that is not a subview here is ignored.
    if (view && view->superview().get() == this)
        attach(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    if (view && view->superview().get() == this)
        attach(view, 0);
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // tag_ starts at 0, so a search for 0 matches the receiver when it was never tagged.
    if (tag_ == tag)
        return std::static_pointer_cast<View>(shared_from_this());
    for (auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before layoutSubviews, so a layoutSubviews that marks the view again leaves it
        // marked for the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Subviews are laid out after their superview, whose layoutSubviews may resize them; copied as
    // layout may add or remove subviews.
    auto subviews = subviews_;
    for (auto& subview : subviews)
        subview->layoutIfNeeded();
}

void View::drawRect(GraphicsContext&, const Rect&) {}

Point View::convertPointToSuperview(Point point) const {
    // The offset from the bounds centre, about which the transform turns. Example: bounds (0, 0,
    // 100, 50) and centre (200, 100) with no transform map (0, 0) to (150, 75).
    Point offset {
        point.x - (bounds_.origin.x + bounds_.size.width / 2), point.y - (bounds_.origin.y + bounds_.size.height / 2)};
    Point turned = transform_.apply(offset);
    return {center_.x + turned.x, center_.y + turned.y};
}

Point View::convertPointFromSuperview(Point point) const {
    // Undoes convertPointToSuperview step by step in reverse order.
    Point turned = transform_.inverted().apply(Point {point.x - center_.x, point.y - center_.y});
    return {
        turned.x + bounds_.origin.x + bounds_.size.width / 2, turned.y + bounds_.origin.y + bounds_.size.height / 2};
}

Point View::convertPoint_toView(Point point, const View* view) const {
    const View* current = this;
    // holder keeps each parent alive while current points at it.
    std::shared_ptr<View> holder;
    while (auto parent = current->superview()) {
        point = current->convertPointToSuperview(point);
        holder = parent;
        current = holder.get();
    }
    // The point is now in the top view's coordinates; the top view's own centre and transform are
    // never applied.
    return view ? view->convertPoint_fromView(point, nullptr) : point;
}

Point View::convertPoint_fromView(Point point, const View* view) const {
    if (view)
        point = view->convertPoint_toView(point, nullptr);
    // From the top of the tree down to this view.
    std::vector<std::shared_ptr<const View>> chain;
    // chain runs from this view up to the top; it stays empty when this view has no owning
    // shared_ptr.
    for (auto current = std::static_pointer_cast<const View>(weak_from_this().lock()); current;
         current = current->superview())
        chain.push_back(current);
    if (chain.empty())
        return point;
    // Skips the top view, whose coordinates the point is already in, then converts one level down
    // at a time.
    for (auto step = chain.rbegin() + 1; step != chain.rend(); ++step)
        point = (*step)->convertPointFromSuperview(point);
    return point;
}

bool View::pointInside_withEvent(Point point, const Event*) { return bounds_.containsPoint(point); }

std::shared_ptr<View> View::hitTest_withEvent(Point point, const Event* event) {
    // Alpha below 0.01 counts as invisible to touches.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !pointInside_withEvent(point, event))
        return nullptr;
    // Copied as overrides may change the tree, and walked from the front so the frontmost hit
    // wins.
    auto subviews = subviews_;
    for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview) {
        if (auto hit = (*subview)->hitTest_withEvent((*subview)->convertPointFromSuperview(point), event))
            return hit;
    }
    // No subview claimed the point, so this view is the hit.
    return std::static_pointer_cast<View>(shared_from_this());
}

void View::touchesBegan_withEvent(const Touch& touch, const Event& event) {
    // At the top of the tree the touch is dropped.
    if (auto parent = superview())
        parent->touchesBegan_withEvent(touch, event);
}

void View::touchesEnded_withEvent(const Touch& touch, const Event& event) {
    if (auto parent = superview())
        parent->touchesEnded_withEvent(touch, event);
}

} // namespace platform
