/*
 * Keeps the stack of controllers and, once the view is loaded, layers their views inside a clipped
 * content area under the bar. A pushed or popped controller hears appearance calls only while the
 * navigation view is in a window. The navigation controller's own appearance calls are forwarded
 * to the top controller. The bar button's action holds the controller weakly.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Screen.h"

#include <algorithm>

namespace platform {

void NavigationController::pushViewController_animated(std::shared_ptr<ViewController> controller, bool animated) {
    // A controller already on the stack is refused, so one controller cannot sit at two depths.
    if (!controller || std::ranges::find(stack_, controller) != stack_.end())
        return;
    stack_.push_back(controller);
    // Before loadView the controller is only recorded; loadView then adds the views of the whole
    // stack in order.
    if (!content_)
        return;
    bool onScreen = view()->window() != nullptr;
    if (onScreen)
        controller->viewWillAppear(animated);
    showOnTop(controller);
    if (onScreen)
        controller->viewDidAppear(animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The root is not popped: with one controller or none the result is null.
    if (stack_.size() < 2)
        return nullptr;
    auto top = stack_.back();
    stack_.pop_back();
    bool onScreen = content_ && view()->window() != nullptr;
    if (onScreen)
        top->viewWillDisappear(animated);
    // The view is taken out only when loaded, so popping does not force a load.
    if (top->isViewLoaded())
        top->view()->removeFromSuperview();
    if (onScreen)
        top->viewDidDisappear(animated);
    return top;
}

void NavigationController::loadView() {
    Rect frame = Screen::mainScreen().applicationFrame();
    auto view = std::make_shared<View>(frame);
    view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    view->setBackgroundColor(Color::colorWithRed_green_blue_alpha(0.93, 0.93, 0.95, 1));

    auto bar = std::make_shared<View>(Rect {0, 0, frame.width(), barHeight});
    bar->setAutoresizingMask(View::FlexibleWidth);
    bar->setBackgroundColor(Color::colorWithRed_green_blue_alpha(0.45, 0.52, 0.62, 1));
    auto button = std::make_shared<Button>(Rect {6, 6, 70, 32});
    button->setTitle("Back");
    button->setBackgroundColor(Color::colorWithRed_green_blue_alpha(0.3, 0.38, 0.5, 1));
    // Captured weakly: the view owns the button and the controller owns the view, so a strong
    // capture would make a cycle.
    std::weak_ptr<ViewController> weakSelf = std::static_pointer_cast<ViewController>(shared_from_this());
    button->addAction([weakSelf](Control&) {
        if (auto self = weakSelf.lock())
            self->closeAsUser();
    });
    bar->addSubview(button);
    view->addSubview(bar);
    barButton_ = std::move(button);

    // For a 320×460 application frame the content area is 0, 44, 320, 416.
    content_ = std::make_shared<View>(Rect {0, barHeight, frame.width(), frame.height() - barHeight});
    content_->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    content_->setClipsToBounds(true);
    view->addSubview(content_);
    setView(std::move(view));
    for (auto& controller : stack_)
        showOnTop(controller);
}

void NavigationController::showOnTop(const std::shared_ptr<ViewController>& controller) {
    auto shown = controller->view();
    shown->setFrame(content_->bounds());
    shown->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    content_->addSubview(shown);
}

void NavigationController::viewWillAppear(bool animated) {
    if (auto top = topViewController())
        top->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated) {
    if (auto top = topViewController())
        top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated) {
    if (auto top = topViewController())
        top->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated) {
    if (auto top = topViewController())
        top->viewDidDisappear(animated);
}

void NavigationController::closeAsUser() {
    // A disabled bar button cannot be pressed.
    if (barButton_ && !barButton_->isEnabled())
        return;
    // Pop if possible, else ask the root to close, then dismiss this controller only if it still
    // has a parent, since the root may already have removed it.
    if (popViewControllerAnimated(true))
        return;
    if (auto root = topViewController())
        root->closeAsUser();
    if (parentViewController())
        ViewController::closeAsUser();
}

} // namespace platform
