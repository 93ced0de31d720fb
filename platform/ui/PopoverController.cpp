/*
 * Places a content controller's view inside a host view and tracks shown popovers in a
 * process-wide list of weak references. Presenting adds an entry; dismissing or destroying removes
 * it and prunes expired ones. dismissAsUser adds the delegate notice after a plain dismissal.
 */
#include "platform/ui/PopoverController.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace platform {

namespace {

std::vector<std::weak_ptr<PopoverController>>& visibleList() {
    static std::vector<std::weak_ptr<PopoverController>> list;
    return list;
}

// Drops this popover's entry along with any that have expired; inside the destructor this
// popover's own entry has already expired and goes by that test.
void forget(const PopoverController* popover) {
    auto& list = visibleList();
    std::erase_if(list, [popover](const std::weak_ptr<PopoverController>& entry) {
        auto live = entry.lock();
        return !live || live.get() == popover;
    });
}

} // namespace

PopoverController::~PopoverController() {
    if (visible_ && content_ && content_->isViewLoaded())
        content_->view()->removeFromSuperview();
    forget(this);
}

void PopoverController::presentPopoverFromRect_inView_permittedArrowDirections_animated(
    const Rect& rect, const std::shared_ptr<View>& view, unsigned, bool) {
    if (visible_ || !content_ || !view)
        return;
    fromRect_ = rect;
    auto contentView = content_->view();
    const Rect area = view->bounds();
    // The panel is 320×480 cut to the host's bounds. Example: rect (100, 100, 40, 20) in a
    // 768×1024 host gives x = 120 − 160 = −40, clamped to 0, and y = 120, within 0…544.
    const double width = std::min(defaultContentSize.width, area.size.width);
    const double height = std::min(defaultContentSize.height, area.size.height);
    // Below the rectangle when there is room, else as high as fits, centred on it horizontally.
    const double x = std::clamp(
        rect.origin.x + rect.size.width / 2 - width / 2, area.origin.x, area.origin.x + area.size.width - width);
    const double y
        = std::clamp(rect.origin.y + rect.size.height, area.origin.y, area.origin.y + area.size.height - height);
    contentView->setFrame(Rect {{x, y}, {width, height}});
    content_->viewWillAppear(false);
    view->addSubview(contentView);
    visible_ = true;
    visibleList().push_back(std::static_pointer_cast<PopoverController>(shared_from_this()));
    content_->viewDidAppear(false);
}

void PopoverController::dismissPopoverAnimated(bool) {
    if (!visible_)
        return;
    // Holds a strong reference so the popover survives if a content callback releases the last
    // outside owner mid-dismissal.
    auto keepAlive = shared_from_this();
    content_->viewWillDisappear(false);
    content_->view()->removeFromSuperview();
    visible_ = false;
    forget(this);
    content_->viewDidDisappear(false);
}

void PopoverController::dismissAsUser() {
    if (!visible_)
        return;
    auto keepAlive = shared_from_this();
    dismissPopoverAnimated(false);
    if (auto delegate = delegate_.lock())
        delegate->popoverControllerDidDismissPopover(*this);
}

std::vector<std::shared_ptr<PopoverController>> PopoverController::visiblePopovers() {
    std::vector<std::shared_ptr<PopoverController>> live;
    for (const auto& entry : visibleList()) {
        if (auto popover = entry.lock())
            live.push_back(std::move(popover));
    }
    return live;
}

} // namespace platform
