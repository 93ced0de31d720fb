/*
 * Drives the simulated phone by calling the platform's singletons directly. State changes go to
 * Application, sensors to their shared hardware and the network to NetworkConditions. Screen
 * actions find their target from the key window: its rotating controller and the chain of modal
 * controllers above it, or the visible alerts, newest last. Results say through a bool or ErrorOr
 * whether anything took the action. Only advance uses the run loop given at construction.
 * startDevice resets every singleton before applying a profile, so each start begins from the same
 * state.
 */
#include "platform/sim/Automation.h"

#include "platform/core/ClassRegistry.h"
#include <algorithm>

#include "platform/media/AudioSession.h"
#include "platform/media/SystemSounds.h"
#include "platform/sensors/LocationHardware.h"
#include "platform/services/GameService.h"
#include "platform/services/NewPersonViewController.h"
#include "platform/services/PeoplePickerNavigationController.h"
#include "platform/ui/AlertLayout.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Vibration.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

namespace platform::sim {

namespace {

// The controller presented modally on top of the key window's; none when nothing is presented.
std::shared_ptr<ViewController> topModalController() {
    // Follows modalViewController links from the key window's root to the last controller
    // presented.
    auto window = Application::sharedApplication().keyWindow();
    auto root = window ? window->rotatingViewController() : nullptr;
    if (!root)
        return nullptr;
    auto top = root;
    while (auto presented = top->modalViewController())
        top = presented;
    // The root itself is never presented, so a chain of length one means nothing modal is up.
    return top == root ? nullptr : top;
}

} // namespace

void Automation::startDevice(const DeviceProfile& profile) {
    // Every reset runs before the profile, so the profile's values are the last word on screen,
    // device, sensors and services.
    Application::sharedApplication().reset();
    Device::currentDevice().reset();
    ViewAnimation::reset();
    SystemSounds::shared().reset();
    Accelerometer::sharedAccelerometer().reset();
    Battery::shared().reset();
    LocationHardware::shared().reset();
    Vibration::shared().reset();
    AudioSession::sharedInstance().reset();
    // apply also records the profile as DeviceProfile::current().
    profile.apply();
}

void Automation::setAcceleration(const Accelerometer::Reading& reading) {
    Accelerometer::sharedAccelerometer().setReading(reading);
}

void Automation::setBannerAds(const BannerAdView::Simulation& simulation) { BannerAdView::setSimulation(simulation); }

void Automation::setBannerAdsAvailable(bool available) {
    std::string name(BannerAdView::ClassName);
    if (available)
        ClassRegistry::shared().registerClass<BannerAdView>(name);
    else
        ClassRegistry::shared().removeClass(name);
}

void Automation::setBattery(const Battery::Reading& reading) { Battery::shared().setReading(reading); }

void Automation::setLocationServicesEnabled(bool enabled) { LocationHardware::shared().setServicesEnabled(enabled); }

void Automation::deliverLocation(const Location& fix) { LocationHardware::shared().moveTo(fix); }

void Automation::deliverHeading(double degrees) { LocationHardware::shared().turnTo(Heading::toward(degrees)); }

void Automation::failLocation(std::int64_t code) { LocationHardware::shared().fail(code); }

// The loop is the one passed to the constructor, by default the main loop.
void Automation::advance(Duration appTime) { loop_->runFor(appTime); }

bool Automation::tap(Point screenPoint) {
    auto window = Application::sharedApplication().keyWindow();
    // A hidden window takes no touches, as if nothing were under the point.
    if (!window || window->isHidden())
        return false;
    Event event;
    // The hit test works in the window's coordinates; the touch keeps the screen point.
    auto hit = window->hitTest_withEvent(window->convertPointFromSuperview(screenPoint), &event);
    if (!hit)
        return false;
    Touch touch {hit, screenPoint};
    // Began then ended on the same view, with no move between, makes a plain tap.
    hit->touchesBegan_withEvent(touch, event);
    hit->touchesEnded_withEvent(touch, event);
    return true;
}

bool Automation::click(Point screenPoint) {
    const auto& alerts = Application::sharedApplication().visibleAlertViews();
    // Without alerts a click is a tap; with alerts up, points outside the newest alert's buttons
    // press nothing and reach no view.
    if (alerts.empty())
        return tap(screenPoint);
    auto alert = alerts.back();
    // Buttons are laid out against the full screen bounds; no button under the point gives false.
    auto button = AlertLayout(*alert, Screen::mainScreen().bounds()).buttonAt(screenPoint);
    return button && alert->pressButtonAtIndex(*button);
}

bool Automation::tap(const std::shared_ptr<View>& view) {
    auto window = Application::sharedApplication().keyWindow();
    // A view outside the key window (or in no window) cannot be tapped this way.
    if (!view || !window || view->window() != window)
        return false;
    // The centre in window coordinates (nullptr as the target) feeds the hit test; onScreen is the
    // same point for tap(Point).
    Point centre = view->convertPoint_toView(view->bounds().center(), nullptr);
    Point onScreen = window->convertPointToSuperview(centre);
    auto hit = window->hitTest_withEvent(centre, nullptr);
    // If another view covers the centre, the hit is not inside view and nothing is tapped.
    if (!hit || !hit->isDescendantOfView(*view))
        return false;
    // The point is hit-tested again inside tap(Point), which delivers the touch.
    return tap(onScreen);
}

bool Automation::pressAlertButton(int index) {
    const auto& alerts = Application::sharedApplication().visibleAlertViews();
    if (alerts.empty())
        return false;
    auto alert = alerts.back();
    // The last visible alert is the newest; an index it lacks gives false from pressButtonAtIndex.
    return alert->pressButtonAtIndex(index);
}

bool Automation::pressAlertButton(std::string_view title, int index) {
    const auto& alerts = Application::sharedApplication().visibleAlertViews();
    // Searches newest first, so with two alerts of the same title the later one is pressed; titles
    // must match exactly.
    auto found = std::find_if(alerts.rbegin(), alerts.rend(),
        [&](const std::shared_ptr<AlertView>& alert) { return alert->title() == title; });
    if (found == alerts.rend())
        return false;
    auto alert = *found;
    return alert->pressButtonAtIndex(index);
}

bool Automation::dismissModal() {
    auto window = Application::sharedApplication().keyWindow();
    auto root = window ? window->rotatingViewController() : nullptr;
    if (!root)
        return false;
    auto top = root;
    while (auto presented = top->modalViewController())
        top = presented;
    if (top == root)
        return false;
    // The controller decides how it closes; a people picker, for one, asks its delegate, which may
    // dismiss it.
    top->closeAsUser();
    // True only when the screen has been detached from its presenter by the close.
    return !top->parentViewController();
}

bool Automation::closeBrowser() {
    auto window = Application::sharedApplication().keyWindow();
    auto top = window ? window->rotatingViewController() : nullptr;
    std::shared_ptr<ViewController> browser;
    // Keeps overwriting browser while walking up the chain, so the one nearest the top wins.
    while (top) {
        if (top->isInAppBrowser())
            browser = top;
        top = top->modalViewController();
    }
    if (!browser)
        return false;
    browser->closeAsUser();
    return !browser->parentViewController();
}

bool Automation::pickPerson(std::int64_t recordID) {
    // Only a picker that is itself the top modal controller counts; one inside another container
    // gives false.
    auto picker = std::dynamic_pointer_cast<PeoplePickerNavigationController>(topModalController());
    return picker && picker->selectPersonAsUser(recordID);
}

bool Automation::savePerson() {
    auto top = topModalController();
    // A new-person screen is often presented inside a navigation controller; its top screen is the
    // one checked.
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(top))
        top = navigation->topViewController();
    auto screen = std::dynamic_pointer_cast<NewPersonViewController>(top);
    return screen && screen->saveAsUser();
}

namespace {

// Shared by pickPhoto and pickMovie for the no-picker case.
Error noPicker() {
    return Error::withDescription(
        std::string(Error::CocoaErrorDomain), Error::FileReadUnknown, "no image picker on screen");
}

} // namespace

ErrorOr<void> Automation::pickPhoto(const std::string& path, ImageOrientation orientation) {
    auto picker = ImagePickerController::openPicker();
    // openPicker giving none means there is no picker to act on.
    if (!picker)
        return noPicker();
    return picker->pickImage(path, orientation);
}

ErrorOr<void> Automation::pickMovie(const std::string& path) {
    auto picker = ImagePickerController::openPicker();
    if (!picker)
        return noPicker();
    return picker->pickMovie(path);
}

bool Automation::cancelPicker() {
    auto picker = ImagePickerController::openPicker();
    if (!picker)
        return false;
    picker->cancel();
    return true;
}

void Automation::resignActive() { Application::sharedApplication().resignActive(); }
void Automation::enterBackground() { Application::sharedApplication().enterBackground(); }
void Automation::enterForeground() { Application::sharedApplication().enterForeground(); }
void Automation::becomeActive() { Application::sharedApplication().becomeActive(); }
void Automation::terminate() { Application::sharedApplication().terminate(); }
void Automation::sendMemoryWarning() { Application::sharedApplication().receiveMemoryWarning(); }
void Automation::rotate(DeviceOrientation orientation) { Device::currentDevice().setOrientation(orientation); }

void Automation::setNetwork(DeviceProfile::Network network) {
    // The profile's network names map to interfaces through interfaceFor.
    NetworkConditions::shared().setInterface(DeviceProfile::interfaceFor(network));
}

// std::nullopt removes the override for host, so it follows the device's network again.
void Automation::setHostReachability(std::string_view host, std::optional<NetworkConditions::HostCondition> condition) {
    NetworkConditions::shared().setHostCondition(host, condition);
}

bool Automation::openURL(const std::optional<URL>& url) { return Application::sharedApplication().deliverOpenURL(url); }

void Automation::setGameServiceSignedIn(bool signedIn) { GameService::shared().setAccountSignedIn(signedIn); }

ErrorOr<void> Automation::screenshot(const std::string& path) const { return ViewRenderer::writeScreenPNG(path); }

} // namespace platform::sim
