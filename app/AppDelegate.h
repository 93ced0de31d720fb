#pragma once
// AppDelegate — starts the app: made by the platform from its class name
// "AppDelegate" (registerClasses), it makes the cookie store accept all
// cookies and installs the request filter (the host hands the filter its
// whitelist once it has built it). When launching ends it starts the
// analytics session with the app's key, then builds the window and the one
// MainViewController, hands it the launch URL, loads its view (the host's
// start sequence) and forces the status bar into a supported orientation.
// URLs opened later go to the page's handleOpenURL (escaped) and to every
// plugin. Owns the window and the host for the life of the process. Main
// thread.

#include "platform/core/Object.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Window.h"
#include "trellis/TRLViewController.h"

#include <memory>

namespace platform {
class ClassRegistry;
}

class AppDelegate : public platform::Object, public platform::ApplicationDelegate {
public:
    // Registers "AppDelegate" and "MainViewController" with the registry, and
    // the built-in ad network adapters (by name there, by network type with
    // the shared adapter registry). After the device profile is applied.
    static void registerClasses(platform::ClassRegistry& registry);

    AppDelegate();

    bool application_didFinishLaunchingWithOptions(
        platform::Application& application, const platform::LaunchOptions& options) override;
    bool application_handleOpenURL(
        platform::Application& application, const std::optional<platform::URL>& url) override;

    const std::shared_ptr<platform::Window>& window() const { return window_; }
    void setWindow(std::shared_ptr<platform::Window> window) { window_ = std::move(window); }
    const std::shared_ptr<TRLViewController>& viewController() const { return viewController_; }
    void setViewController(std::shared_ptr<TRLViewController> controller) { viewController_ = std::move(controller); }

private:
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<TRLViewController> viewController_;
};
