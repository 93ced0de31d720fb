#pragma once
// platform::ViewController — manages one view: loads it on first use
// (loadView, then viewDidLoad), may unload it on a memory warning, presents
// other controllers modally over it, and answers the rotation questions.
//
// Main thread only. Made with std::make_shared. A presenting controller owns
// the controller it presents; the presented one refers back weakly.
//
// Memory warnings reach every live controller (Application delivers them):
// the default didReceiveMemoryWarning unloads a loaded view that is not in a
// window (viewWillUnload, the view dropped, viewDidUnload).
//
// Rotation: the key window's rotating controller is asked
// shouldAutorotateToInterfaceOrientation when the device turns; on yes it
// hears willRotateToInterfaceOrientation_duration, its view (and those of
// the controllers it presents) turns at once, and
// didRotateFromInterfaceOrientation follows when the rotation animation
// ends.

#include "platform/core/Object.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {

class ViewController : public Object {
public:
    static constexpr double rotationDuration = 0.3;
    static constexpr double modalTransitionDuration = 0.3;

    enum class ModalTransitionStyle : int { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

    ViewController();
    ~ViewController() override;

    // The view, loading it first when needed.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Makes view the controller's view (none unloads it without the unload hooks).
    void setView(std::shared_ptr<View> view);

    // Makes the view; the default is a plain view over the main screen's
    // application frame that grows with its parent.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillUnload() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void didReceiveMemoryWarning();

    // Shows controller over this one's view in the same window, taking the
    // same place and orientation. Ignored while this controller already
    // presents one. viewDidAppear follows when the transition ends (on a
    // later turn without animation); dismissal likewise ends with viewDidDisappear.
    void presentModalViewController_animated(std::shared_ptr<ViewController> controller, bool animated);
    // Removes the controller this one presents (and any it presents in
    // turn); asked of a presented controller that presents nothing, removes
    // that controller itself.
    void dismissModalViewControllerAnimated(bool animated);
    std::shared_ptr<ViewController> modalViewController() const { return modalViewController_; }
    // The controller presenting this one; none otherwise.
    std::shared_ptr<ViewController> parentViewController() const { return parentViewController_.lock(); }
    // What a person's closing of this presented screen does (its Done or
    // Cancel button). The default dismisses it; screens that report to a
    // delegate instead, which decides, override it.
    virtual void closeAsUser();
    // Whether this screen is an in-app browser or a full-screen ad, which a
    // person closes with its own close item (Automation::closeBrowser).
    virtual bool isInAppBrowser() const { return false; }
    ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { modalTransitionStyle_ = style; }

    // The default allows portrait only.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation);
    virtual void willRotateToInterfaceOrientation_duration(InterfaceOrientation, double) {}
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation) {}
    InterfaceOrientation interfaceOrientation() const { return interfaceOrientation_; }

    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool wants) { wantsFullScreenLayout_ = wants; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

private:
    friend class Application;

    // Every live controller, oldest first, for memory warnings.
    static std::vector<std::shared_ptr<ViewController>> liveControllers();
    // Turns this controller's view (and the presented ones') to orientation.
    void applyInterfaceOrientation(InterfaceOrientation orientation);

    std::shared_ptr<View> view_;
    std::shared_ptr<ViewController> modalViewController_;
    std::weak_ptr<ViewController> parentViewController_;
    ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::CoverVertical;
    InterfaceOrientation interfaceOrientation_ = InterfaceOrientation::Portrait;
    bool wantsFullScreenLayout_ = false;
    std::string title_;
};

} // namespace platform
