#pragma once
// The page's navigator: userAgent (the simulated device's model and system
// version), appName, appVersion, platform, language, onLine, cookieEnabled. An
// ordinary object the page (and the shell's scripts) may add to.

namespace platform {

class WebPage;

struct NavigatorBinding {
    static void install(WebPage& page);
};

} // namespace platform
