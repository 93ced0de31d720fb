/*
 * Holds the one application object and moves it between inactive, active, background and
 * terminated states, telling the delegate first and then posting the matching notification at each
 * step. Launch reads status bar settings from the main bundle's info dictionary, runs the
 * delegate, aligns the key window's rotating controller with the device, then becomes active.
 * Background time is bounded by a one-shot run-loop timer whose firing gives each task's
 * expiration handler one call. It also keeps shown alerts alive, tracks windows weakly, rotates
 * the interface when the device turns, and checks URLs against the schemes other apps handle.
 */
#include "platform/ui/Application.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/ClassRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

void post(std::string_view name) { NotificationCenter::defaultCenter().post(std::string(name)); }

const Value& infoValue(std::string_view key) {
    // Without a main bundle every key reads as this empty value, so callers always get a valid
    // reference.
    static const Value none;
    auto bundle = Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey(key) : none;
}

// A non-text value or an unrecognised name gives none, and launch then keeps the status bar
// orientation it already had.
std::optional<InterfaceOrientation> orientationNamed(const Value& name) {
    const std::string* text = name.text();
    if (!text)
        return std::nullopt;
    if (*text == "UIInterfaceOrientationPortrait")
        return InterfaceOrientation::Portrait;
    if (*text == "UIInterfaceOrientationPortraitUpsideDown")
        return InterfaceOrientation::PortraitUpsideDown;
    if (*text == "UIInterfaceOrientationLandscapeRight")
        return InterfaceOrientation::LandscapeRight;
    if (*text == "UIInterfaceOrientationLandscapeLeft")
        return InterfaceOrientation::LandscapeLeft;
    return std::nullopt;
}

} // namespace

Application& Application::sharedApplication() {
    static Application application;
    return application;
}

void Application::launch(const LaunchOptions& options) {
    // Launch runs once; later calls are ignored, even after terminate.
    if (launched_)
        return;
    launched_ = true;
    state_ = State::Inactive;
    if (auto orientation = orientationNamed(infoValue("UIInterfaceOrientation")))
        statusBarOrientation_ = *orientation;
    if (infoValue("UIStatusBarHidden").boolValue())
        statusBarHidden_ = true;

    if (auto delegate = delegate_.lock())
        delegate->application_didFinishLaunchingWithOptions(*this, options);
    post(DidFinishLaunchingNotification);

    // The interface starts in the device's orientation, else the status bar's,
    // whichever the rotating controller takes first.
    if (auto window = keyWindow()) {
        if (auto controller = window->rotatingViewController()) {
            // The device's orientation is tried first, then the status bar's. If the controller
            // already faces a candidate the loop stops without rotating; otherwise the first
            // candidate it accepts is applied without animation.
            std::vector<InterfaceOrientation> candidates;
            if (auto fromDevice = interfaceOrientationForDevice(Device::currentDevice().orientation()))
                candidates.push_back(*fromDevice);
            candidates.push_back(statusBarOrientation_);
            for (InterfaceOrientation candidate : candidates) {
                if (controller->interfaceOrientation() == candidate)
                    break;
                if (controller->shouldAutorotateToInterfaceOrientation(candidate)) {
                    rotateInterface(candidate, false);
                    break;
                }
            }
        }
    }
    becomeActive();
}

ErrorOr<void> Application::launchWithDelegateClassName(std::string_view className, const LaunchOptions& options) {
    // The registry's object must be an ApplicationDelegate; any other class, or an unknown name,
    // gives an error and the application stays unlaunched.
    auto delegate = std::dynamic_pointer_cast<ApplicationDelegate>(ClassRegistry::shared().create(className));
    if (!delegate)
        return Error::withDescription(
            std::string(Error::CocoaErrorDomain), 0, "no application delegate class named " + std::string(className));
    // delegate_ is weak, so ownedDelegate_ holds the delegate made here alive for the
    // application's life.
    ownedDelegate_ = delegate;
    delegate_ = delegate;
    launch(options);
    return {};
}

void Application::resignActive() {
    // Only an active app resigns, so calling it twice tells the delegate once.
    if (!launched_ || terminated_ || state_ != State::Active)
        return;
    if (auto delegate = delegate_.lock())
        delegate->applicationWillResignActive(*this);
    post(WillResignActiveNotification);
    state_ = State::Inactive;
}

bool Application::exitsOnSuspend() const { return infoValue("UIApplicationExitsOnSuspend").boolValue(); }

void Application::enterBackground() {
    if (!launched_ || terminated_ || state_ == State::Background)
        return;
    // An app that is only inactive is not active, so resignActive then does nothing and goes
    // straight to the background checks.
    resignActive();
    // Unknown multitasking support counts as none; without it, or when the bundle asks to exit on
    // suspend, the app terminates instead of entering the background.
    if (!Device::currentDevice().isMultitaskingSupported().value_or(false) || exitsOnSuspend()) {
        terminate();
        return;
    }
    state_ = State::Background;
    if (auto delegate = delegate_.lock())
        delegate->applicationDidEnterBackground(*this);
    post(DidEnterBackgroundNotification);
    startBackgroundTimeLimit();
}

void Application::enterForeground() {
    if (!launched_ || terminated_ || state_ != State::Background)
        return;
    // Cancelling the time limit keeps it from expiring tasks once the app is back in front.
    if (backgroundTimeLimit_)
        backgroundTimeLimit_->invalidate();
    backgroundTimeLimit_.reset();
    if (auto delegate = delegate_.lock())
        delegate->applicationWillEnterForeground(*this);
    post(WillEnterForegroundNotification);
    // Foregrounding stops at inactive; becomeActive must follow for the app to become active.
    state_ = State::Inactive;
}

void Application::becomeActive() {
    if (!launched_ || terminated_ || state_ != State::Inactive)
        return;
    state_ = State::Active;
    if (auto delegate = delegate_.lock())
        delegate->applicationDidBecomeActive(*this);
    post(DidBecomeActiveNotification);
}

// Terminating stops the background timer first, so no expiration handler runs after
// applicationWillTerminate.
void Application::terminate() {
    if (!launched_ || terminated_)
        return;
    terminated_ = true;
    if (backgroundTimeLimit_)
        backgroundTimeLimit_->invalidate();
    backgroundTimeLimit_.reset();
    if (auto delegate = delegate_.lock())
        delegate->applicationWillTerminate(*this);
    post(WillTerminateNotification);
}

void Application::receiveMemoryWarning() {
    if (auto delegate = delegate_.lock())
        delegate->applicationDidReceiveMemoryWarning(*this);
    // Order: delegate first, then every live view controller, then the notification.
    for (auto& controller : ViewController::liveControllers())
        controller->didReceiveMemoryWarning();
    post(DidReceiveMemoryWarningNotification);
}

bool Application::deliverOpenURL(const std::optional<URL>& url) {
    auto delegate = delegate_.lock();
    // Without a delegate the URL is reported as not handled.
    return delegate && delegate->application_handleOpenURL(*this, url);
}

bool Application::canOpenURL(const URL& url) const {
    std::string scheme = url.scheme();
    // A URL with no scheme is never openable; otherwise the scheme is matched without regard to
    // ASCII case, so "HTTP:" matches "http".
    return !scheme.empty()
        && std::any_of(otherAppURLSchemes_.begin(), otherAppURLSchemes_.end(),
            [&](const std::string& known) { return equalIgnoringASCIICase(known, scheme); });
}

bool Application::openURL(const URL& url) {
    if (!canOpenURL(url))
        return false;
    // Opening only records the URL; nothing is delivered to another app.
    openedURLs_.push_back(url);
    return true;
}

// windows_ holds weak references, so windows freed elsewhere are skipped and are not kept alive
// here.
std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> shown;
    for (auto& window : windows_) {
        if (auto live = window.lock())
            shown.push_back(std::move(live));
    }
    return shown;
}

void Application::windowBecameKey(const std::shared_ptr<Window>& window) {
    keyWindow_ = window;
    // Expired entries are pruned before the duplicate check, so the list neither grows with dead
    // windows nor holds a window twice.
    std::erase_if(windows_, [](const std::weak_ptr<Window>& shown) { return shown.expired(); });
    bool known = std::any_of(
        windows_.begin(), windows_.end(), [&](const std::weak_ptr<Window>& shown) { return shown.lock() == window; });
    if (!known)
        windows_.push_back(window);
}

Rect Application::statusBarFrame() const {
    // A hidden status bar has an empty frame.
    if (statusBarHidden_)
        return {};
    Size screen = Screen::mainScreen().bounds().size;
    switch (statusBarOrientation_) {
    case InterfaceOrientation::PortraitUpsideDown:
        // The bar lies along whichever screen edge is the top in that orientation: the bottom edge
        // upside down, the right edge in LandscapeRight and the left edge in LandscapeLeft.
        return {0, screen.height - statusBarHeight, screen.width, statusBarHeight};
    case InterfaceOrientation::LandscapeRight:
        return {screen.width - statusBarHeight, 0, statusBarHeight, screen.height};
    case InterfaceOrientation::LandscapeLeft:
        return {0, 0, statusBarHeight, screen.height};
    case InterfaceOrientation::Portrait:
        break;
    }
    return {0, 0, screen.width, statusBarHeight};
}

Application::BackgroundTaskIdentifier Application::beginBackgroundTaskWithExpirationHandler(
    std::function<void()> handler) {
    // Without multitasking no task is registered and the invalid identifier is returned; ending
    // that identifier later erases nothing.
    if (!Device::currentDevice().isMultitaskingSupported().value_or(false))
        return InvalidBackgroundTask;
    BackgroundTaskIdentifier identifier = nextBackgroundTask_++;
    backgroundTasks_.emplace(identifier, BackgroundTask {std::move(handler)});
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) { backgroundTasks_.erase(identifier); }

double Application::backgroundTimeRemaining() const {
    // Outside the background, or with no running limit, the remaining time is reported as the
    // largest double.
    if (state_ != State::Background || !backgroundTimeLimit_)
        return std::numeric_limits<double>::max();
    double remaining = toSeconds(backgroundTimeLimit_->fireUptime() - RunLoop::main()->clock().uptime());
    // Clamped at zero, so the value never goes negative once the limit has passed.
    return std::max(0.0, remaining);
}

void Application::startBackgroundTimeLimit() {
    // Any earlier limit is cancelled so only one timer is ever pending.
    if (backgroundTimeLimit_)
        backgroundTimeLimit_->invalidate();
    backgroundTimeLimit_
        = RunLoop::main()->startOneShot(seconds(backgroundTaskTimeLimit), [this] { expireBackgroundTasks(); });
}

void Application::expireBackgroundTasks() {
    // Each handler runs once; a handler may end its own task (or others).
    std::vector<std::function<void()>> handlers;
    // Handlers are collected before any runs because a handler may erase map entries, which would
    // break the loop; exchanging each with null means a second expiry does not run it again, while
    // its task stays registered until ended.
    for (auto& [identifier, task] : backgroundTasks_) {
        if (task.expirationHandler)
            handlers.push_back(std::exchange(task.expirationHandler, nullptr));
    }
    for (auto& handler : handlers)
        handler();
}

void Application::alertViewShown(std::shared_ptr<AlertView> alertView) {
    // The shared reference kept here is what holds a shown alert alive; showing the same alert
    // twice stores it once.
    if (std::find(alertViews_.begin(), alertViews_.end(), alertView) == alertViews_.end())
        alertViews_.push_back(std::move(alertView));
}

void Application::alertViewDismissed(const AlertView& alertView) {
    // Matched by address, so a dismissed alert is removed even when only a reference is at hand.
    std::erase_if(alertViews_, [&](const std::shared_ptr<AlertView>& shown) { return shown.get() == &alertView; });
}

void Application::deviceOrientationChanged() {
    if (!launched_ || terminated_)
        return;
    // Device orientations that map to no interface orientation cause no rotation.
    if (auto target = interfaceOrientationForDevice(Device::currentDevice().orientation()))
        rotateInterface(*target, true);
}

void Application::rotateInterface(InterfaceOrientation target, bool animated) {
    auto window = keyWindow();
    auto controller = window ? window->rotatingViewController() : nullptr;
    // Nothing happens without a key window or rotating controller, when the controller already
    // faces the target, or when it refuses to rotate.
    if (!controller || controller->interfaceOrientation() == target
        || !controller->shouldAutorotateToInterfaceOrientation(target))
        return;
    InterfaceOrientation previous = controller->interfaceOrientation();
    double duration = animated ? ViewController::rotationDuration : 0;
    // Order: the controller is warned, the status bar turns, the controller's orientation changes,
    // and didRotate comes when the animation completes, with zero duration when not animated.
    controller->willRotateToInterfaceOrientation_duration(target, duration);
    statusBarOrientation_ = target;
    controller->applyInterfaceOrientation(target);
    // Held weakly so a controller freed before the animation ends is not told or kept alive.
    std::weak_ptr<ViewController> rotated = controller;
    ViewAnimation::animateWithDuration(duration, {}, [rotated, previous](bool) {
        if (auto live = rotated.lock())
            live->didRotateFromInterfaceOrientation(previous);
    });
}

void Application::reset() {
    // The old time limit is invalidated so it cannot fire after the reset.
    if (backgroundTimeLimit_)
        backgroundTimeLimit_->invalidate();
    // All state returns to a fresh application except the schemes other apps handle, which are
    // carried over.
    auto otherAppURLSchemes = std::move(otherAppURLSchemes_);
    *this = Application();
    otherAppURLSchemes_ = std::move(otherAppURLSchemes);
}

} // namespace platform
