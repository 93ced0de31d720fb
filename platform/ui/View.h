#pragma once
// platform::View — a rectangle on screen in a tree of views: geometry (frame,
// bounds, centre, transform), appearance (hidden, alpha, background colour),
// subviews, tags, autoresizing, hit testing and touches. Subclasses draw by
// overriding drawRect, lay out by overriding layoutSubviews, and take part in
// hit testing and touches through the virtual operations below.
//
// Main thread only. A view owns its subviews; its superview, window and view
// controller are weak, so dropping the top of a tree frees the whole tree.
// Views are made with std::make_shared (weak_from_this must work).
//
// Geometry, as on the platform: frame is derived from centre, bounds size and
// transform (the bounding box of the transformed bounds); setting the frame
// sets centre and bounds size. When a view's bounds size changes, its
// subviews are resized by their autoresizing masks: along each axis the
// difference is shared among the flexible parts (margins, size) in
// proportion to their current lengths, equally when those are all zero.
// Geometry and alpha changed inside an animation block are animated on
// screen (ViewAnimation); the properties read back their final values.

#include "platform/core/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Touch.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class GraphicsContext;
class ViewController;
class Window;

class View : public Object {
public:
    enum AutoresizingMask : unsigned {
        AutoresizingNone = 0,
        FlexibleLeftMargin = 1 << 0,
        FlexibleWidth = 1 << 1,
        FlexibleRightMargin = 1 << 2,
        FlexibleTopMargin = 1 << 3,
        FlexibleHeight = 1 << 4,
        FlexibleBottomMargin = 1 << 5,
    };

    View() = default;
    explicit View(const Rect& frame);
    ~View() override;

    Rect frame() const;
    void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    double alpha() const { return alpha_; }
    // Clamped to 0...1.
    void setAlpha(double alpha);
    // Clear (nothing drawn) unless set.
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color) { backgroundColor_ = color; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    // What assistive technology says of the view: a short name and a hint of
    // what it shows or does; empty unless set.
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    const std::string& accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(std::string hint) { accessibilityHint_ = std::move(hint); }

    // The tree. Subviews are in drawing order: the last is in front.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // The window at the top of this view's tree; none when the tree has none.
    std::shared_ptr<Window> window() const;
    // Adds view in front of the others, taking it from its old superview.
    // Adding a view to itself or to one of its own subviews does nothing.
    void addSubview(const std::shared_ptr<View>& view);
    // As addSubview, at position index (0 is behind all others; past the end is in front).
    void insertSubview_atIndex(const std::shared_ptr<View>& view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOfView(const View& view) const;
    // This view when it has the tag, else the first match depth-first among
    // the subviews (back to front).
    std::shared_ptr<View> viewWithTag(int tag);

    // The view controller whose view this is; none for other views.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

    // Layout: setNeedsLayout marks the view; layoutIfNeeded runs layoutSubviews
    // on a marked view. A bounds size change marks the view too.
    void setNeedsLayout() { needsLayout_ = true; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // Draws the view's own content into its bounds (the background is drawn
    // already); rect is the bounds.
    virtual void drawRect(GraphicsContext& context, const Rect& rect);

    // Between this view's coordinates and another's in the same window; a null
    // view means the window (the screen).
    Point convertPoint_toView(Point point, const View* view) const;
    Point convertPoint_fromView(Point point, const View* view) const;
    // A point of this view in its superview's coordinates, and back.
    Point convertPointToSuperview(Point point) const;
    Point convertPointFromSuperview(Point point) const;

    // The deepest visible, interactive view under point (in this view's
    // coordinates), front to back; none when point is outside.
    virtual std::shared_ptr<View> hitTest_withEvent(Point point, const Event* event);
    virtual bool pointInside_withEvent(Point point, const Event* event);

    // Touches reach the view they began in; unhandled, they go to its superview.
    virtual void touchesBegan_withEvent(const Touch& touch, const Event& event);
    virtual void touchesEnded_withEvent(const Touch& touch, const Event& event);

protected:
    virtual void willMoveToSuperview(View* newSuperview);
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

private:
    friend class ViewController;

    void detachFromSuperview();
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void resizeSubviewsWithOldSize(Size oldSize);
    void resizeWithOldSuperviewSize(Size oldSize, Size newSize);
    void notifyMovedToWindow();

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    int tag_ = 0;
    bool hidden_ = false;
    double alpha_ = 1;
    Color backgroundColor_ = Color::clearColor();
    bool clipsToBounds_ = false;
    bool userInteractionEnabled_ = true;
    unsigned autoresizingMask_ = AutoresizingNone;
    std::string accessibilityLabel_;
    std::string accessibilityHint_;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;

    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<ViewController> viewController_;
};

} // namespace platform
