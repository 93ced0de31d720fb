/*
 * Checks how a view controller loads, unloads, presents, dismisses and rotates on a simulated
 * device, using one controller subclass that appends each callback to a shared list of strings.
 * The fixture builds the window by hand and then launches the application, so each test sees the
 * window and controller the launch saw. Tests compare the recorded list, or its last entry, with
 * the exact order they expect, often after advancing the simulated clock. The launch test rebuilds
 * the device and resets the shared application between its two halves.
 */
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <numbers>

using platform::DeviceOrientation;
using platform::InterfaceOrientation;
using platform::Rect;
using platform::seconds;
using platform::ViewController;

namespace {

// Records its life cycle; allows the orientations it is given.
class RecordingController : public ViewController {
public:
    // Every callback is recorded as the name, a space and the event, so tests can tell several
    // controllers apart in one list; by default the controller allows only portrait.
    RecordingController(std::string name, std::vector<std::string>& events,
        std::vector<InterfaceOrientation> allowed = {InterfaceOrientation::Portrait}) :
        name_(std::move(name)), events_(events), allowed_(std::move(allowed)) {}

    // Records before calling the base class, so "loadView" precedes "viewDidLoad", which the base
    // presumably triggers.
    void loadView() override {
        record("loadView");
        ViewController::loadView();
    }
    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillUnload() override { record("viewWillUnload"); }
    void viewDidUnload() override { record("viewDidUnload"); }
    void viewWillAppear(bool) override { record("viewWillAppear"); }
    void viewDidAppear(bool) override { record("viewDidAppear"); }
    void viewWillDisappear(bool) override { record("viewWillDisappear"); }
    void viewDidDisappear(bool) override { record("viewDidDisappear"); }
    // The orientation is recorded as its integer value, so "should 3" in a test is the number this
    // enum gives the orientation being asked about.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override {
        record("should " + std::to_string(int(orientation)));
        // Answers yes only for orientations in allowed_; a duplicate entry changes nothing.
        return std::find(allowed_.begin(), allowed_.end(), orientation) != allowed_.end();
    }
    void willRotateToInterfaceOrientation_duration(InterfaceOrientation orientation, double duration) override {
        // The duration is cut to its first three characters: std::to_string(0.3) gives "0.300000",
        // which is recorded as "0.3".
        record("willRotate " + std::to_string(int(orientation)) + " " + std::to_string(duration).substr(0, 3));
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation orientation) override {
        record("didRotate from " + std::to_string(int(orientation)));
    }

private:
    void record(const std::string& event) { events_.push_back(name_ + " " + event); }

    std::string name_;
    // A reference, so the vector it names must outlive every controller that records into it.
    std::vector<std::string>& events_;
    std::vector<InterfaceOrientation> allowed_;
};

// Each test gets a fresh simulated device and event list; events is declared before window, so the
// window and anything it keeps are destroyed first.
class ViewControllerTest : public testing::Test {
protected:
    // A launched app whose window shows host's view, as the app delegate sets it up.
    void launchWith(const std::shared_ptr<ViewController>& controller) {
        // The window takes the full screen bounds, while the controller's view gets the
        // application frame, which the first test expects to be (0, 20, 320, 460): the top 20
        // points are left for the status bar.
        window = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
        controller->view()->setFrame(platform::Screen::mainScreen().applicationFrame());
        window->addSubview(controller->view());
        window->makeKeyAndVisible();
        // Launching comes after the window is key and visible, so the launch already finds the
        // controller's view on screen.
        platform::Application::sharedApplication().launch();
    }

    tw::test::SimulatedDevice device;
    std::vector<std::string> events;
    std::shared_ptr<platform::Window> window;
};

} // namespace

// Asking for the view loads it once; the second call returns the same object and records nothing
// more.
TEST_F(ViewControllerTest, the_view_loads_once_on_first_use_over_the_application_frame) {
    auto controller = std::make_shared<RecordingController>("host", events);
    EXPECT_FALSE(controller->isViewLoaded());
    auto view = controller->view();
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(view->frame(), Rect(0, 20, 320, 460));
    EXPECT_EQ(view->autoresizingMask(), platform::View::FlexibleWidth | platform::View::FlexibleHeight);
    EXPECT_EQ(view->viewController(), controller);
    EXPECT_EQ(events, (std::vector<std::string> {"host loadView", "host viewDidLoad"}));
}

// The shown view lies inside a window and survives; the offscreen one was loaded but has no
// window, so only it unloads; neverLoaded has no view and records nothing.
TEST_F(ViewControllerTest, a_memory_warning_unloads_only_views_outside_a_window) {
    auto shown = std::make_shared<RecordingController>("shown", events);
    auto offscreen = std::make_shared<RecordingController>("offscreen", events);
    auto neverLoaded = std::make_shared<RecordingController>("neverLoaded", events);
    launchWith(shown);
    offscreen->view();
    // Clearing here keeps only events caused by the memory warning.
    events.clear();

    device.automation.sendMemoryWarning();
    EXPECT_TRUE(shown->isViewLoaded());
    EXPECT_FALSE(offscreen->isViewLoaded());
    EXPECT_EQ(events, (std::vector<std::string> {"offscreen viewWillUnload", "offscreen viewDidUnload"}));
    // Asking again after unloading runs the load callbacks anew.
    offscreen->view();
    EXPECT_EQ(events.back(), "offscreen viewDidLoad");
}

TEST_F(ViewControllerTest, a_presented_controller_covers_its_presenter_until_dismissed) {
    auto host = std::make_shared<RecordingController>("host", events);
    launchWith(host);
    auto modal = std::make_shared<RecordingController>("modal", events);
    std::weak_ptr<ViewController> weakModal = modal;
    host->presentModalViewController_animated(modal, true);
    // A second presentation while one is already showing is expected to be ignored: the checks
    // below find the first modal still in place.
    host->presentModalViewController_animated(std::make_shared<RecordingController>("second", events), true);
    // Dropping the test's own reference shows that presenting keeps the modal alive.
    modal.reset();

    ASSERT_FALSE(weakModal.expired());
    auto presented = weakModal.lock();
    EXPECT_EQ(presented->parentViewController(), host);
    EXPECT_EQ(window->subviews().back(), presented->view());
    EXPECT_EQ(presented->view()->frame(), host->view()->frame());
    EXPECT_EQ(events.back(), "modal viewWillAppear");
    // The appear animation lasts 0.3 s: at 0.29 s viewDidAppear has not arrived, and it arrives
    // after a further 0.01 s.
    device.automation.advance(seconds(0.29));
    EXPECT_EQ(events.back(), "modal viewWillAppear");
    device.automation.advance(seconds(0.01));
    EXPECT_EQ(events.back(), "modal viewDidAppear");

    // Dismissing without animation detaches at once, yet the controller stays alive until a
    // zero-length advance delivers viewDidDisappear.
    presented->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(host->modalViewController(), nullptr);
    EXPECT_EQ(presented->view()->superview(), nullptr);
    presented.reset();
    EXPECT_FALSE(weakModal.expired()) << "kept until it has heard it is gone";
    device.automation.advance(seconds(0));
    EXPECT_TRUE(weakModal.expired());
    EXPECT_EQ(events.back(), "modal viewDidDisappear");
}

TEST_F(ViewControllerTest, the_interface_turns_only_to_orientations_the_controller_allows) {
    auto host = std::make_shared<RecordingController>("host", events,
        std::vector<InterfaceOrientation> {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight});
    launchWith(host);
    auto& application = platform::Application::sharedApplication();
    events.clear();

    // Turning the device to LandscapeLeft gives the interface LandscapeRight, which the controller
    // allows; the view's bounds swap to 480 by 300 while its frame stays 300 by 480, because a
    // quarter-turn transform carries the change.
    device.automation.rotate(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(host->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(host->view()->bounds(), Rect(0, 0, 480, 300));
    EXPECT_EQ(host->view()->frame(), Rect(0, 0, 300, 480));
    EXPECT_EQ(host->view()->transform(), platform::AffineTransform::makeRotation(std::numbers::pi / 2));
    EXPECT_EQ(events, (std::vector<std::string> {"host should 3", "host willRotate 3 0.3"}));
    // After the 0.3 s rotation, didRotate reports the previous orientation, recorded as 1.
    device.automation.advance(seconds(0.3));
    EXPECT_EQ(events.back(), "host didRotate from 1");

    events.clear();
    // PortraitUpsideDown and device LandscapeRight are asked about ("should 2", "should 4") and
    // refused; FaceUp and Unknown are never asked about, so the status bar stays LandscapeRight.
    for (DeviceOrientation refused : {DeviceOrientation::PortraitUpsideDown, DeviceOrientation::FaceUp,
             DeviceOrientation::Unknown, DeviceOrientation::LandscapeRight})
        device.automation.rotate(refused);
    device.automation.advance(seconds(1));
    EXPECT_EQ(events, (std::vector<std::string> {"host should 2", "host should 4"}));
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeRight);
}

// A device lying in LandscapeRight launches the interface as LandscapeLeft, and the view's frame
// moves 20 points to the right, so the status bar sits along the left edge.
TEST_F(ViewControllerTest, launching_turns_the_interface_to_the_device_when_allowed) {
    auto profile = platform::sim::DeviceProfile::phone();
    profile.orientation = DeviceOrientation::LandscapeRight;
    platform::sim::Automation::startDevice(profile);
    auto host = std::make_shared<RecordingController>(
        "host", events, std::vector<InterfaceOrientation> {InterfaceOrientation::LandscapeLeft});
    launchWith(host);
    EXPECT_EQ(platform::Application::sharedApplication().statusBarOrientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(host->view()->frame(), Rect(20, 0, 300, 480));

    // Reset clears the shared application, so the second launch starts fresh on a newly started
    // device.
    platform::Application::sharedApplication().reset();
    // A face-up device gives no usable orientation, so a portrait-only controller keeps Portrait.
    profile.orientation = DeviceOrientation::FaceUp;
    platform::sim::Automation::startDevice(profile);
    auto portraitOnly = std::make_shared<RecordingController>("portrait", events);
    launchWith(portraitOnly);
    EXPECT_EQ(platform::Application::sharedApplication().statusBarOrientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(portraitOnly->interfaceOrientation(), InterfaceOrientation::Portrait);
}
