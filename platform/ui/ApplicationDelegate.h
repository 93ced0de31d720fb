#pragma once
// platform::ApplicationDelegate — the app's side of the application: told
// when launching ends, asked to open URLs, and told of every change of
// application state. Every operation is optional: the defaults do nothing
// (and answer YES to launching, NO to opening a URL). Main thread.

#include "platform/foundation/URL.h"
#include "platform/ui/LaunchOptions.h"

#include <optional>

namespace platform {

class Application;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool application_didFinishLaunchingWithOptions(Application&, const LaunchOptions&) { return true; }
    // url is none when the system passed no URL.
    virtual bool application_handleOpenURL(Application&, const std::optional<URL>&) { return false; }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
};

} // namespace platform
