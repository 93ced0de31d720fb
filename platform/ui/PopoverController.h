#pragma once
// platform::PopoverController — shows a content controller's view in a
// floating panel on a tablet, pointing at a rectangle of a view. Closed by
// the app (dismissPopoverAnimated, no delegate notice) or by the person
// tapping outside it (dismissAsUser: closes, then tells the delegate
// popoverControllerDidDismissPopover).
//
// The content controller is owned while the popover is; the delegate is
// held weakly. The popovers on screen are listed by visiblePopovers() (most
// recent last) for the simulated user. Main thread only.

#include "platform/core/Object.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <vector>

namespace platform {

class View;
class ViewController;
class PopoverController;

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

class PopoverController : public Object {
public:
    static constexpr unsigned ArrowDirectionAny = 15;
    static constexpr Size defaultContentSize {320, 480};

    // Registered as "UIPopoverController" on devices that have popovers.
    PopoverController() = default;
    explicit PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {}
    ~PopoverController() override;

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }
    std::shared_ptr<PopoverControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Puts the content's view beside rect of view (inside view's bounds).
    void presentPopoverFromRect_inView_permittedArrowDirections_animated(
        const Rect& rect, const std::shared_ptr<View>& view, unsigned arrowDirections, bool animated);
    void dismissPopoverAnimated(bool animated);
    // A tap outside the popover: closes it and tells the delegate.
    void dismissAsUser();
    bool isPopoverVisible() const { return visible_; }
    const Rect& presentedFromRect() const { return fromRect_; }

    static std::vector<std::shared_ptr<PopoverController>> visiblePopovers();

private:
    std::shared_ptr<ViewController> content_;
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    bool visible_ = false;
    Rect fromRect_;
};

} // namespace platform
