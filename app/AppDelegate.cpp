/*
 * Starts the app: registerClasses makes the delegate and the main view controller creatable by
 * name, the constructor sets process-wide cookie and URL-loading behaviour, and the launch
 * callback builds the window and the single MainViewController from the launch options. The
 * controller gets its www folder, start page and launch URL before its view is first requested.
 * The orientation step reads the device first and falls back to the status bar. If neither gives a
 * supported value, it forces the status bar to one the controller supports. URLs opened later are
 * passed to the page and posted to the plugins.
 */
#include "app/AppDelegate.h"

#include "analytics/FlurryAnalytics.h"
#include "app/MainViewController.h"
#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebView.h"
#include "trellis/JavaScriptString.h"
#include "trellis/TRLPlugin.h"
#include "trellis/TRLURLProtocol.h"

#include <algorithm>

namespace {
// The app's key with the analytics collector.
constexpr std::string_view AnalyticsAPIKey = "K4JVNN9QR8DMS4VDI2LG";
} // namespace

void AppDelegate::registerClasses(platform::ClassRegistry& registry) {
    registry.registerClass<AppDelegate>("AppDelegate");
    registry.registerClass<MainViewController>("MainViewController");
    // Before the first configuration is parsed, and after the device profile
    // has said whether the platform banner class exists.
    registerBuiltInAdapters(*MedleyAdNetworkRegistry::sharedRegistry(), registry);
}

AppDelegate::AppDelegate() {
    platform::HTTPCookieStorage::sharedHTTPCookieStorage().setCookieAcceptPolicy(
        platform::HTTPCookieAcceptPolicy::Always);
    TRLURLProtocol::registerURLProtocol();
}

bool AppDelegate::application_didFinishLaunchingWithOptions(
    platform::Application& application, const platform::LaunchOptions& options) {
    FlurryAnalytics::startSession(AnalyticsAPIKey);
    std::optional<std::string> invokeString;
    // Only a URL under URLKey becomes the invoke string. Without one the controller gets nullopt,
    // and the page's invokeString variable is never set (see
    // MainViewController::webViewDidFinishLoad).
    if (const auto* url = options.url(platform::LaunchOptions::URLKey)) {
        invokeString = url->absoluteString();
        platform::log("Tamberwhisk launchOptions = %@", url->absoluteString());
    }

    auto& screen = platform::Screen::mainScreen();
    window_ = std::make_shared<platform::Window>(screen.bounds());
    window_->setAutoresizesSubviews(true);
    // The window spans the screen bounds, while the controller's view is given applicationFrame
    // instead.
    platform::Rect applicationFrame = screen.applicationFrame();

    auto controller = std::make_shared<MainViewController>();
    controller->init();
    // Kept in viewController_ so that later application_handleOpenURL calls reach this
    // controller's web view.
    viewController_ = controller;
    controller->setUseSplashScreen(true);
    controller->setWwwFolderName("www");
    controller->setStartPage("index.html");
    controller->setInvokeString(invokeString);
    controller->view()->setFrame(applicationFrame);

    // Orientations are compared as ints, and a device reading of 0 hands over to the status bar's
    // orientation. Only 1 to 4 count, so a reading of 5 with supported {1,2} gives supportedNow
    // false and forces 1.
    int orientation = static_cast<int>(platform::Device::currentDevice().orientation());
    if (orientation == 0)
        orientation = static_cast<int>(application.statusBarOrientation());
    const auto& supported = controller->supportedOrientations();
    bool supportedNow = orientation >= 1 && orientation <= 4
        && std::ranges::any_of(
            supported, [orientation](const platform::Value& v) { return v.intValue() == orientation; });
    if (!supportedNow) {
        platform::log("supportedOrientations: %@", platform::Value(supported));
        // An empty supported list forces orientation 1; otherwise the first entry wins. For
        // example, supported {3,4} with orientation 1 forces 3.
        int forced = supported.empty() ? 1 : supported.front().intValue();
        platform::log("AppDelegate forcing status bar to: %d from: %d", forced, orientation);
        application.setStatusBarOrientation(static_cast<platform::InterfaceOrientation>(forced));
    }

    window_->addSubview(controller->view());
    window_->makeKeyAndVisible();
    return true;
}

bool AppDelegate::application_handleOpenURL(platform::Application&, const std::optional<platform::URL>& url) {
    if (!url)
        return false;
    // The page hears of the URL only once a web view exists. The URL is escaped so that quotes or
    // backslashes in it cannot end the JavaScript string literal early. The notification below is
    // posted either way.
    if (viewController_ && viewController_->webView())
        viewController_->webView()->stringByEvaluatingJavaScriptFromString(
            platform::format("handleOpenURL(\"%@\");", escapedForJavaScriptString(url->absoluteString())));
    platform::NotificationCenter::defaultCenter().post(std::string(TRLPlugin::HandleOpenURLNotification), *url);
    return true;
}
