/*
 * Manages a controller's lazily loaded view and its modal presentation. Each controller registers
 * its address on construction so liveControllers can list those still owned by a shared_ptr.
 * Presenting and dismissing link the two controllers, add or remove the presented view under the
 * window, and call the will- hooks at once and the did- hooks through an animation with no
 * content, on a later main loop turn. Orientation changes rotate and refit a view that sits
 * directly in a window and pass down the modal chain.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

namespace {

std::vector<ViewController*>& registry() {
    static std::vector<ViewController*> controllers;
    return controllers;
}

} // namespace

ViewController::ViewController() { registry().push_back(this); }

ViewController::~ViewController() {
    std::erase(registry(), this);
    if (view_)
        view_->viewController_.reset();
}

std::vector<std::shared_ptr<ViewController>> ViewController::liveControllers() {
    std::vector<std::shared_ptr<ViewController>> live;
    for (ViewController* controller : registry()) {
        // weak_from_this is expired during destruction and empty for a controller never owned by a
        // shared_ptr; both are skipped.
        if (auto strong = controller->weak_from_this().lock())
            live.push_back(std::static_pointer_cast<ViewController>(strong));
    }
    return live;
}

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        // Falls back to the plain view when an override of loadView set none.
        if (!view_)
            ViewController::loadView();
        // Runs once per load, and again when a view released by didReceiveMemoryWarning is
        // reloaded.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view_)
        view_->viewController_.reset();
    view_ = std::move(view);
    if (view_)
        view_->viewController_ = std::static_pointer_cast<ViewController>(weak_from_this().lock());
}

void ViewController::loadView() {
    auto view = std::make_shared<View>(Screen::mainScreen().applicationFrame());
    view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    setView(std::move(view));
}

void ViewController::didReceiveMemoryWarning() {
    // Only a view outside any window is released; the next view() call reloads it.
    if (!view_ || view_->window())
        return;
    viewWillUnload();
    setView(nullptr);
    viewDidUnload();
}

void ViewController::presentModalViewController_animated(std::shared_ptr<ViewController> controller, bool animated) {
    // Ignores null, a second presentation while one is shown, presenting itself, and a controller
    // already presented elsewhere.
    if (!controller || modalViewController_ || controller.get() == this || controller->parentViewController())
        return;
    modalViewController_ = controller;
    controller->parentViewController_ = std::static_pointer_cast<ViewController>(shared_from_this());
    controller->interfaceOrientation_ = interfaceOrientation_;

    auto presenting = view();
    auto presented = controller->view();
    controller->viewWillAppear(animated);
    if (auto window = presenting->window()) {
        // Directly under the window, the presented view takes the presenting view's rotation,
        // centre and bounds size to cover the same area; otherwise it fills the window unrotated.
        if (presenting->superview() == window) {
            presented->setTransform(presenting->transform());
            presented->setCenter(presenting->center());
            presented->setBounds({{0, 0}, presenting->bounds().size});
        } else {
            presented->setTransform({});
            presented->setFrame(window->bounds());
        }
        window->addSubview(presented);
    }
    // Weak, so a pending viewDidAppear does not keep the controller alive and is skipped once it
    // is freed.
    std::weak_ptr<ViewController> weakPresented = controller;
    // With no animations the call only times viewDidAppear: after the duration, or on the next
    // turn when not animated.
    ViewAnimation::animateWithDuration(animated ? modalTransitionDuration : 0, {}, [weakPresented, animated](bool) {
        if (auto live = weakPresented.lock())
            live->viewDidAppear(animated);
    });
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
    if (!modalViewController_) {
        // A presented controller dismissing itself reaches its parent, which does the dismissal.
        if (auto parent = parentViewController())
            parent->dismissModalViewControllerAnimated(animated);
        return;
    }
    auto presented = std::move(modalViewController_);
    modalViewController_.reset();
    // A nested presentation is torn down first, without animation.
    if (presented->modalViewController_)
        presented->dismissModalViewControllerAnimated(false);
    presented->viewWillDisappear(animated);
    if (presented->view_)
        presented->view_->removeFromSuperview();
    presented->parentViewController_.reset();
    // The dismissed controller lives until it has heard that it is gone.
    ViewAnimation::animateWithDuration(animated ? modalTransitionDuration : 0, {},
        [presented, animated](bool) { presented->viewDidDisappear(animated); });
}

void ViewController::closeAsUser() {
    if (parentViewController())
        dismissModalViewControllerAnimated(true);
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void ViewController::applyInterfaceOrientation(InterfaceOrientation orientation) {
    interfaceOrientation_ = orientation;
    if (view_ && std::dynamic_pointer_cast<Window>(view_->superview())) {
        Application& application = Application::sharedApplication();
        Screen& screen = Screen::mainScreen();
        // Full screen when wanted or when the status bar is hidden; in landscape the bounds take
        // the area's width and height swapped.
        Rect area
            = wantsFullScreenLayout_ || application.isStatusBarHidden() ? screen.bounds() : screen.applicationFrame();
        bool landscape = isLandscape(orientation);
        view_->setTransform(AffineTransform::makeRotation(rotationAngle(orientation)));
        view_->setCenter(area.center());
        view_->setBounds({0, 0, landscape ? area.height() : area.width(), landscape ? area.width() : area.height()});
    }
    // Passes down the modal chain even when this view is not in a window.
    if (modalViewController_)
        modalViewController_->applyInterfaceOrientation(orientation);
}

} // namespace platform
