/*
 * Ties a window to the application and to its root controller. makeKeyAndVisible unhides the
 * window and reports it to the application as key, and isKeyWindow compares this window with the
 * application's key window. setRootViewController swaps which controller's view is the window's
 * subview.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace platform {

void Window::makeKeyAndVisible() {
    setHidden(false);
    Application::sharedApplication().windowBecameKey(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow().get() == this; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == rootViewController_)
        return;
    // The old view is removed only when it is loaded, because calling view() on an unloaded
    // controller would load it first.
    if (rootViewController_ && rootViewController_->isViewLoaded())
        rootViewController_->view()->removeFromSuperview();
    rootViewController_ = std::move(controller);
    if (rootViewController_) {
        auto view = rootViewController_->view();
        view->setFrame(bounds());
        addSubview(view);
    }
}

std::shared_ptr<ViewController> Window::rotatingViewController() const {
    if (rootViewController_)
        return rootViewController_;
    for (auto& subview : subviews()) {
        if (auto controller = subview->viewController())
            return controller;
    }
    return nullptr;
}

} // namespace platform
