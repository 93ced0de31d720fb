#pragma once
// platform::Application — the running app as the system sees it: its
// delegate, launch, state changes and their notifications, memory warnings,
// windows and alerts on screen, the status bar, the network activity
// indicator, background tasks, and opening URLs in other apps.
//
// Main thread only. One per process (sharedApplication). The delegate is
// held weakly, except one made from a class name by
// launchWithDelegateClassName, which the application keeps.
//
// State changes: each tells the delegate first, then posts its notification
// (no object). They follow the platform's order and ignore events that do
// not fit the current state: launch → inactive → active; resignActive →
// inactive; enterBackground (resigning first when active) → background, or
// terminate when the device cannot multitask or Info.plist's
// "UIApplicationExitsOnSuspend" is true; enterForeground → inactive;
// becomeActive → active; terminate ends it all. A memory warning goes to the
// delegate, then every live view controller (oldest first), then the
// notification.
//
// Background tasks: an app in the background has backgroundTaskTimeLimit
// seconds; when that runs out, the expiration handler of every task not yet
// ended is called once, on the main loop.
//
// URLs: canOpenURL is true for the schemes other apps on the device handle
// (set by the device profile, compared without case); openURL hands such a
// URL over, recording it in openedURLs.

#include "platform/core/ErrorOr.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Orientation.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AlertView;
class Timer;
class Window;

class Application {
public:
    static constexpr std::string_view DidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
    static constexpr std::string_view WillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr std::string_view DidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    static constexpr std::string_view WillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
    static constexpr std::string_view DidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr std::string_view WillTerminateNotification = "UIApplicationWillTerminateNotification";
    static constexpr std::string_view DidReceiveMemoryWarningNotification
        = "UIApplicationDidReceiveMemoryWarningNotification";

    enum class State : int { Active = 0, Inactive = 1, Background = 2 };

    using BackgroundTaskIdentifier = std::uint64_t;
    static constexpr BackgroundTaskIdentifier InvalidBackgroundTask = 0;
    static constexpr double backgroundTaskTimeLimit = 600;
    static constexpr double statusBarHeight = 20;

    static Application& sharedApplication();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // Launching: sets the status bar from Info.plist's "UIInterfaceOrientation",
    // tells the delegate, posts the notification, turns the interface to the
    // device's orientation when the rotating controller allows it, and
    // becomes active. Only the first launch counts.
    void launch(const LaunchOptions& options = {});
    // Makes the delegate from its registered class name, keeps it, and
    // launches. An error when no such class exists or it is no delegate.
    ErrorOr<void> launchWithDelegateClassName(std::string_view className, const LaunchOptions& options = {});
    bool isLaunched() const { return launched_; }
    bool isTerminated() const { return terminated_; }
    State applicationState() const { return state_; }

    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    void receiveMemoryWarning();
    // The system asks the app to open url (none: no URL): the delegate's
    // answer, NO without a delegate.
    bool deliverOpenURL(const std::optional<URL>& url);

    bool canOpenURL(const URL& url) const;
    bool openURL(const URL& url);
    const std::vector<URL>& openedURLs() const { return openedURLs_; }
    const std::vector<std::string>& otherAppURLSchemes() const { return otherAppURLSchemes_; }
    void setOtherAppURLSchemes(std::vector<std::string> schemes) { otherAppURLSchemes_ = std::move(schemes); }

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    // Windows shown so far that still exist, in the order they were first shown.
    std::vector<std::shared_ptr<Window>> windows() const;

    InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(InterfaceOrientation orientation) { statusBarOrientation_ = orientation; }
    void setStatusBarOrientation_animated(InterfaceOrientation orientation, bool) {
        statusBarOrientation_ = orientation;
    }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    // In screen coordinates, along the edge that is on top in the status bar's
    // orientation; zero while hidden.
    Rect statusBarFrame() const;

    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }

    // InvalidBackgroundTask when the device cannot multitask.
    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    std::size_t backgroundTaskCount() const { return backgroundTasks_.size(); }
    // Seconds left in the background; a very large number in the foreground.
    double backgroundTimeRemaining() const;

    // Alert views on screen, oldest first; the application keeps them while shown.
    const std::vector<std::shared_ptr<AlertView>>& visibleAlertViews() const { return alertViews_; }

    // Back to a process that has not launched: no delegate, windows, alerts
    // or background tasks; portrait status bar shown; indicator off. The URL
    // schemes of other apps (device configuration) stay.
    void reset();

    // For the platform's own classes.
    void windowBecameKey(const std::shared_ptr<Window>& window);
    void alertViewShown(std::shared_ptr<AlertView> alertView);
    void alertViewDismissed(const AlertView& alertView);
    // Lets the interface follow the device's orientation (Device calls it).
    void deviceOrientationChanged();

private:
    Application() = default;
    void rotateInterface(InterfaceOrientation target, bool animated);
    void startBackgroundTimeLimit();
    void expireBackgroundTasks();
    bool exitsOnSuspend() const;

    std::weak_ptr<ApplicationDelegate> delegate_;
    std::shared_ptr<ApplicationDelegate> ownedDelegate_;
    bool launched_ = false;
    bool terminated_ = false;
    State state_ = State::Inactive;

    std::vector<std::string> otherAppURLSchemes_;
    std::vector<URL> openedURLs_;
    std::weak_ptr<Window> keyWindow_;
    std::vector<std::weak_ptr<Window>> windows_;
    std::vector<std::shared_ptr<AlertView>> alertViews_;

    InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
    bool statusBarHidden_ = false;
    bool networkActivityIndicatorVisible_ = false;

    struct BackgroundTask {
        std::function<void()> expirationHandler;
    };
    std::map<BackgroundTaskIdentifier, BackgroundTask> backgroundTasks_;
    BackgroundTaskIdentifier nextBackgroundTask_ = 1;
    std::shared_ptr<Timer> backgroundTimeLimit_;
};

} // namespace platform
