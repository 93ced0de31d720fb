#pragma once
// platform::NavigationController — a stack of view controllers shown one at
// a time under a 44-point bar: the root at the bottom, the last pushed on
// top. Pushing lays the new controller's view over the one below (which
// stays, covered); popping removes the top's view and the top hears
// viewWillDisappear and viewDidDisappear. The controller's own appearance
// calls reach the top controller.
//
// The bar's button closes the top screen as a person would (closeAsUser):
// with more than one controller it pops the top (Back); with only the root
// it asks the root to close and, when the root does not take the
// navigation controller away itself, dismisses it (Cancel/Done); while the
// button is disabled closing does nothing. Main
// thread only; made with std::make_shared. The stack owns its controllers.

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform {

class NavigationController : public ViewController {
public:
    static constexpr double barHeight = 44;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The bar's button; none before the view is loaded.
    std::shared_ptr<Button> barButton() const { return barButton_; }

    // Ignored for null or a controller already on the stack.
    void pushViewController_animated(std::shared_ptr<ViewController> controller, bool animated);
    // The top controller, removed; none when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void closeAsUser() override;

private:
    void showOnTop(const std::shared_ptr<ViewController>& controller);

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<View> content_;
    std::shared_ptr<Button> barButton_;
};

} // namespace platform
