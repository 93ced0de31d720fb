#pragma once
// AppDelegate — starts the app: made by the platform from its class name
// "AppDelegate" (registerClasses), it makes the cookie store accept all
// cookies and installs the request filter, which finds the host's whitelist
// through this delegate. When launching ends it builds the window and the one
// MainViewController, hands it the launch URL, loads its view (the host's
// start sequence) and forces the status bar into a supported orientation.
// URLs opened later go to the page's handleOpenURL (escaped) and to every
// plugin. Owns the window and the host for the life of the process. Main
// thread, except the whitelist slot that the filter reads from any thread.

#include "platform/core/Object.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Window.h"
#include "trellis/TRLViewController.h"

#include <memory>
#include <mutex>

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
    void setViewController(std::shared_ptr<TRLViewController> controller);

private:
    // What the request filter reads: the host's whitelist once built.
    struct WhitelistSlot {
        std::mutex mutex;
        std::shared_ptr<const TRLWhitelist> whitelist;
    };
    void publishWhitelist();

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<TRLViewController> viewController_;
    std::shared_ptr<WhitelistSlot> whitelistSlot_ = std::make_shared<WhitelistSlot>();
};
