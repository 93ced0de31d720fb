/*
 * Implements the web host. init subscribes to device and application notifications through weak
 * references and sets the defaults. viewDidLoad reads the bundle settings, hands the whitelist to
 * TRLURLProtocol, maps plugins, creates the web view and loads the start page or an inline error
 * page. The delegate methods route navigations through TRLNavigationPolicy and, after each
 * finished load, push device info, page settings, orientation and the native-ready signal into the
 * page through evaluate. The loadFromString_ flag links startup and navigation: it is set when the
 * start page is missing and cleared once the policy lets that error page load.
 */
#include "trellis/TRLViewController.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NumericCompare.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebViewConfiguration.h"
#include "platform/web/WebViewFactory.h"
#include "trellis/JavaScriptString.h"
#include "trellis/TRLLocalStorage.h"
#include "trellis/TRLNavigationPolicy.h"
#include "trellis/TRLPlugin.h"
#include "trellis/TRLTemporaryFolder.h"
#include "trellis/TRLURLProtocol.h"
#include "json/JSONCoding.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

// Base name of the bundle plist read in viewDidLoad as the host's settings; without it, or without
// its Plugins dictionary, viewDidLoad returns before any web view is made.
constexpr std::string_view SettingsListName = "Trellis";
constexpr std::string_view PluginsKey = "Plugins";

// A script's answer read as a boolean, as the platform's text-to-boolean
// conversion does: after leading blanks, "Y", "y", "T", "t" or a digit 1-9.
bool textBoolValue(std::string_view text) {
    // Example: "  yes" skips the blanks and reads 'y', so it is true; "0", "false" and an empty or
    // all-blank text are false.
    auto first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos)
        return false;
    char c = text[first];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool systemVersionIsBelow(std::string_view version) {
    // A negative comparison means the device's system version is below the given one; for example,
    // "4.3" against "5.0" is below.
    return platform::compareNumerically(platform::Device::currentDevice().systemVersion(), version) < 0;
}

} // namespace

TRLViewController::~TRLViewController() {
    // Only an initialized host has subscribed, so only it unsubscribes and balances the
    // orientation-notification begin call made in init.
    if (initialized_) {
        platform::NotificationCenter::defaultCenter().removeObserver(weak_from_this());
        platform::Device::currentDevice().endGeneratingDeviceOrientationNotifications();
    }
}

void TRLViewController::init() {
    // Repeated calls are ignored, so observers and the orientation notification request are
    // registered only once.
    if (initialized_)
        return;
    initialized_ = true;
    platform::Device::currentDevice().beginGeneratingDeviceOrientationNotifications();

    auto& center = platform::NotificationCenter::defaultCenter();
    // self() needs the host to be owned by a shared_ptr already, which is why init is a step after
    // std::make_shared. Handlers hold only this weak pointer, so a notification that arrives after
    // the host is gone is dropped.
    std::weak_ptr<TRLViewController> weak = self();
    // Binds a pointer-to-member handler, so each application notification calls the matching onApp
    // method on the live host.
    auto observe = [&](std::string_view name, void (TRLViewController::*handler)(const platform::Notification&)) {
        center.addObserver(weak_from_this(), std::string(name), [weak, handler](const platform::Notification& note) {
            if (auto host = weak.lock())
                ((*host).*handler)(note);
        });
    };
    // receivedOrientationChange takes no notification argument, so this observer is added directly
    // instead of through observe.
    center.addObserver(weak_from_this(), std::string(platform::Device::OrientationDidChangeNotification),
        [weak](const platform::Notification&) {
            if (auto host = weak.lock())
                host->receivedOrientationChange();
        });
    observe(platform::Application::WillTerminateNotification, &TRLViewController::onAppWillTerminate);
    observe(platform::Application::WillResignActiveNotification, &TRLViewController::onAppWillResignActive);
    observe(platform::Application::WillEnterForegroundNotification, &TRLViewController::onAppWillEnterForeground);
    observe(platform::Application::DidBecomeActiveNotification, &TRLViewController::onAppDidBecomeActive);
    observe(platform::Application::DidEnterBackgroundNotification, &TRLViewController::onAppDidEnterBackground);

    auto host = self();
    // Aliasing shared_ptr: it shares the host's ownership but points at its TRLCommandDelegate
    // base, so there is no second control block.
    setCommandDelegate(std::shared_ptr<TRLCommandDelegate>(host, static_cast<TRLCommandDelegate*>(this)));
    setViewControllerForPlugins(host);
    wwwFolderName_ = "www";
    startPage_ = "index.html";
    setWantsFullScreenLayout(true);
    printMultitaskingInfo();
}

// The base host reports no encryption, so viewDidLoad requests the start file. A subclass leaves
// the flag true and returns the markup from decodeHtml.
void TRLViewController::enableAES(bool& encrypted) { encrypted = false; }

std::string TRLViewController::decodeHtml() { return {}; }

void TRLViewController::printMultitaskingInfo() const {
    auto deviceSupport = platform::Device::currentDevice().isMultitaskingSupported();
    // The App column is the reverse of the Info key: the app multitasks unless it exits on
    // suspend. An unknown device capability prints NO.
    bool exitsOnSuspend = false;
    if (auto bundle = platform::Bundle::mainBundle())
        exitsOnSuspend = bundle->objectForInfoDictionaryKey("UIApplicationExitsOnSuspend").boolValue();
    platform::log("Multi-tasking -> Device: %@, App: %@", deviceSupport.value_or(false) ? "YES" : "NO",
        exitsOnSuspend ? "NO" : "YES");
}

platform::Array TRLViewController::parseInterfaceOrientations(const platform::Value& names) {
    // Only these four Info names are recognized. Matches are appended in list order, duplicates
    // included. For example, ["UIInterfaceOrientationLandscapeLeft", "Other"] gives [4], while an
    // empty list or non-text entries give [1].
    static const std::pair<std::string_view, int> table[] = {
        {"UIInterfaceOrientationPortrait", 1},
        {"UIInterfaceOrientationPortraitUpsideDown", 2},
        {"UIInterfaceOrientationLandscapeRight", 3},
        {"UIInterfaceOrientationLandscapeLeft", 4},
    };
    platform::Array result;
    if (auto list = names.array()) {
        for (const auto& entry : *list) {
            auto name = entry.text();
            if (!name)
                continue;
            for (const auto& [known, value] : table) {
                if (*name == known)
                    result.push_back(platform::Value(value));
            }
        }
    }
    if (result.empty())
        result.push_back(platform::Value(1));
    return result;
}

int TRLViewController::degreesForOrientation(int orientation) {
    switch (orientation) {
    case 4:
        return -90;
    case 3:
        return 90;
    case 2:
        return 180;
    default:
        return 0;
    }
}

// Each failure (no main bundle, no resource, a parse error) gives nullopt without logging, so
// callers decide whether absence matters.
std::optional<platform::Value> TRLViewController::getBundlePlist(std::string_view name) {
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle)
        return std::nullopt;
    auto path = bundle->pathForResource(name, "plist");
    if (!path)
        return std::nullopt;
    auto value = platform::PropertyList::fromFile(*path);
    if (value.isError())
        return std::nullopt;
    return value.releaseValue();
}

bool TRLViewController::settingIsTrue(std::string_view key, bool whenAbsent) const {
    // An absent key and an explicit null both give whenAbsent. For example, a missing
    // AutoHideSplashScreen is true, and one present as false is false.
    const auto* value = settings().find(key);
    if (!value || value->isNull())
        return whenAbsent;
    return value->boolValue();
}

std::string TRLViewController::evaluate(std::string_view script) {
    // With no web view, every script answers the empty string, which callers treat as no answer.
    if (!webView())
        return {};
    return webView()->stringByEvaluatingJavaScriptFromString(script);
}

void TRLViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    dropPlugins();

    const platform::Value* orientationNames = nullptr;
    auto bundle = platform::Bundle::mainBundle();
    if (bundle)
        orientationNames = &bundle->objectForInfoDictionaryKey("UISupportedInterfaceOrientations");
    // With no bundle or no Info key, the empty Value still yields [1], so supportedOrientations_
    // is never empty after this line.
    supportedOrientations_ = parseInterfaceOrientations(orientationNames ? *orientationNames : platform::Value());

    auto settingsList = getBundlePlist(SettingsListName);
    // Returning here makes no web view and hands no whitelist to the request filter.
    if (!settingsList || !settingsList->isDictionary()) {
        platform::log("WARNING: %@.plist is missing.", SettingsListName);
        return;
    }
    setSettings(*settingsList->dictionary());
    const auto* plugins = settings().find(PluginsKey);
    if (!plugins || !plugins->isDictionary()) {
        platform::log("WARNING: %@ key in %@.plist is missing! Trellis will not work, you need to have this key.",
            PluginsKey, SettingsListName);
        return;
    }

    // Only an ExternalHosts array is passed on; a missing entry or any other type gives
    // initWithArray nullopt.
    std::optional<platform::Array> externalHosts;
    if (const auto* hosts = settings().find("ExternalHosts"); hosts && hosts->isArray())
        externalHosts = *hosts->array();
    whitelist_ = TRLWhitelist::initWithArray(std::move(externalHosts));
    // Handed to the filter before the start page is requested, so that first request is already
    // judged.
    TRLURLProtocol::setWhitelist(whitelist_);
    setPluginsMap(pluginsMapFromPlugins(*plugins->dictionary()));

    std::optional<platform::URL> startURL;
    std::string errorMessage;
    // pathForResource searches inside the www folder, so a start page such as "sub/page.html"
    // resolves under www/sub. When it is missing, loadFromString_ records that an inline error
    // page will be loaded instead.
    if (auto startPath = pathForResource(startPage_)) {
        startURL = platform::URL::fileURLWithPath(*startPath);
    } else {
        errorMessage = platform::format("ERROR: Start Page at '%@/%@' was not found.", wwwFolderName_, startPage_);
        platform::log(errorMessage);
        loadFromString_ = true;
    }

    TRLLocalStorage::verifyAndFixDatabaseLocations();
    createTrellisView();

    bool enableViewportScale = settingIsTrue("EnableViewportScale", false);
    bool allowInlineMediaPlayback = settingIsTrue("AllowInlineMediaPlayback", false);
    // This setting defaults to true, so only an explicit false turns the web view's requirement
    // off below.
    bool mediaPlaybackRequiresUserAction = settingIsTrue("MediaPlaybackRequiresUserAction", true);
    webView()->setScalesPageToFit(enableViewportScale);
    // If no Geolocation plugin is available, getCommandInstance gives null and nothing is asked;
    // otherwise its action runs with empty arguments and options.
    if (settingIsTrue("EnableLocation", false)) {
        if (auto geolocation = getCommandInstance("Geolocation")) {
            platform::Array arguments;
            platform::Dictionary options;
            geolocation->performAction("getLocation:withDict:", arguments, options);
        }
    }
    // From here on it stands between the web view and this host.
    auto localStorage = std::make_shared<TRLLocalStorage>();
    localStorage->initWithWebView(webView());
    registerPlugin_withClassName(localStorage, "TRLLocalStorage");
    if (allowInlineMediaPlayback)
        webView()->setAllowsInlineMediaPlayback(true);
    if (!mediaPlaybackRequiresUserAction)
        webView()->setMediaPlaybackRequiresUserAction(false);
    // Bounce is turned off only for an explicit false; a missing or null setting leaves the web
    // view's default.
    if (const auto* bounce = settings().find("UIWebViewBounce"); bounce && !bounce->isNull() && !bounce->boolValue())
        webView()->scrollView().setBounces(false);

    // The error text is shown inline with no base URL, and loadFromString_ stays set until the
    // policy returns AllowErrorPage for that page.
    if (!startURL) {
        webView()->loadHTMLString(platform::format("<html><body> %@ </body></html>", errorMessage), std::nullopt);
        return;
    }
    // Starts true, so a subclass whose enableAES does nothing gets the decodeHtml path; the base
    // version clears it and the file is requested instead.
    bool encrypted = true;
    enableAES(encrypted);
    if (encrypted)
        webView()->loadHTMLString(decodeHtml(), startURL);
    else
        webView()->loadRequest(platform::URLRequest(
            *startURL, platform::URLRequestCachePolicy::UseProtocolCachePolicy, std::chrono::seconds(20)));
}

void TRLViewController::viewDidUnload() {
    // The delegate is cleared before the web view is dropped, so the web view no longer calls back
    // into this host.
    ViewController::viewDidUnload();
    if (webView())
        webView()->setDelegate({});
    setWebView(nullptr);
}

void TRLViewController::didReceiveMemoryWarning() {
    // While any plugin has a pending operation, the base memory-warning handling is skipped
    // altogether.
    if (logPluginsWithPendingOperation())
        return;
    ViewController::didReceiveMemoryWarning();
}

std::shared_ptr<platform::WebView> TRLViewController::newTrellisViewWithFrame(const platform::Rect& frame) {
    const auto& device = platform::Device::currentDevice();
    auto webView = platform::WebViewFactory::create(
        platform::WebViewConfiguration::forCurrentContainer(device.model(), device.systemVersion()));
    webView->setFrame(frame);
    return webView;
}

void TRLViewController::createTrellisView() {
    // An existing web view is kept, so a second call makes no new one.
    if (webView())
        return;
    auto hostView = view();
    auto webView = newTrellisViewWithFrame(hostView->bounds());
    webView->setAutoresizingMask(platform::View::FlexibleWidth | platform::View::FlexibleHeight);
    // Index 0 puts the web view behind the host view's other subviews.
    hostView->insertSubview_atIndex(webView, 0);
    // Aliasing shared_ptr again: the delegate shares the host's ownership while pointing at its
    // WebViewDelegate base.
    webView->setDelegate(std::shared_ptr<platform::WebViewDelegate>(self(), static_cast<WebViewDelegate*>(this)));
    setWebView(std::move(webView));
}

std::optional<std::string> TRLViewController::pathForResource(std::string_view relativePath) {
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle)
        return std::nullopt;
    // Splits at the last slash. For example, "css/app.css" looks for "app.css" in "www/css", and
    // "index.html" looks in "www" itself.
    auto slash = relativePath.rfind('/');
    std::string_view fileName = slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
    std::string_view subFolder = slash == std::string_view::npos ? std::string_view() : relativePath.substr(0, slash);
    std::string folder = subFolder.empty() ? wwwFolderName_ : platform::format("%@/%@", wwwFolderName_, subFolder);
    return bundle->pathForResource(fileName, "", folder);
}

bool TRLViewController::webView_shouldStartLoadWithRequest_navigationType(
    platform::WebView& webView, const platform::URLRequest& request, platform::WebViewNavigationType navigationType) {
    const platform::URL& url = request.URL();
    const auto current = webView.request();
    // showsDocument is true once the web view's current request has a main document URL, that is,
    // after a first document.
    const TRLNavigationPolicy::HostState state {
        .whitelist = whitelist_.get(),
        .openAllWhitelistURLsInWebView = settingIsTrue("OpenAllWhitelistURLsInWebView", false),
        .showsDocument = current && current->mainDocumentURL(),
        .loadFromString = loadFromString_,
    };
    using Decision = TRLNavigationPolicy::Decision;
    // true lets the web view load the URL; false means this host either handled it elsewhere or
    // refused it.
    switch (TRLNavigationPolicy::decide(url, navigationType, state)) {
    case Decision::DrainCommandQueue:
        // The signal URL itself is never loaded, so the page stays where it is.
        flushCommandQueue();
        return false;
    case Decision::Allow:
        return true;
    case Decision::AllowInWebViewBySetting:
        platform::log("OpenAllWhitelistURLsInWebView set: opening in webview");
        return true;
    case Decision::OpenInBrowser:
        platform::Application::sharedApplication().openURL(url);
        return false;
    case Decision::Refuse:
        return false;
    case Decision::AllowErrorPage:
        // Lets the inline error page through once and clears the flag, so later loads are judged
        // normally.
        loadFromString_ = false;
        return true;
    case Decision::HandOff:
        break;
    }
    // A handed-off URL goes to another app when the system can open it; otherwise it is posted as
    // HandleOpenURLNotification. Either way the web view does not load it.
    platform::log("AppDelegate::shouldStartLoadWithRequest: Received Unhandled URL %@", url.absoluteString());
    auto& application = platform::Application::sharedApplication();
    if (application.canOpenURL(url))
        application.openURL(url);
    else
        platform::NotificationCenter::defaultCenter().post(std::string(TRLPlugin::HandleOpenURLNotification), url);
    return false;
}

void TRLViewController::webViewDidFinishLoad(platform::WebView&) {
    // Device properties are serialized to JSON and passed to the page's device module; the version
    // in the error text names the bridge script the page should include.
    std::string script = platform::format(
        "(function() { try { trellis.require('trellis/plugin/ios/device').setInfo(%@); } catch(e) { return "
        "\"Error: executing module function 'setInfo' in module 'trellis/plugin/ios/device'. "
        "Have you included the iOS version of the trellis-%@.js file?\"; } })()",
        json::JSONString(platform::Value(deviceProperties())), TrellisVersion);
    // On its own, so that its value is the catch branch's text and nothing else.
    if (std::string answer = evaluate(script); !answer.empty())
        platform::log(answer);
    // A bundle plist named "Settings", when present, becomes window.Settings in the page;
    // otherwise nothing is set.
    if (auto pageSettings = getBundlePlist("Settings"))
        evaluate(platform::format("window.Settings = %@;", json::JSONString(*pageSettings)));

    platform::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    // AutoHideSplashScreen defaults to true, so the splash goes away after a finished load unless
    // the setting is false.
    if (settingIsTrue("AutoHideSplashScreen", true))
        hideSplashScreen();
    // Replays the current orientation after every load, so the page gets the orientation getter
    // (only on systems below 5.0).
    didRotateFromInterfaceOrientation(interfaceOrientation());
    // If the channel module cannot be reached, the catch branch sets window._nativeReady instead.
    evaluate("try{trellis.require('trellis/channel').onNativeReady.fire();}catch(e){window._nativeReady = true;}");
}

void TRLViewController::webView_didFailLoadWithError(platform::WebView&, const platform::Error& error) {
    platform::log("Failed to load webpage with error: %@", error.localizedDescription());
}

bool TRLViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) {
    // The page is asked first with degrees; for example, value 4 gives -90. A non-empty answer
    // decides through textBoolValue, so "true" allows and "false" refuses. An empty answer falls
    // back to supportedOrientations_.
    int value = static_cast<int>(orientation);
    std::string answer = evaluate(platform::format(
        "(function(){ if('shouldRotateToOrientation' in window) { return window.shouldRotateToOrientation(%d); } })()",
        degreesForOrientation(value)));
    if (!answer.empty())
        return textBoolValue(answer);
    return std::ranges::any_of(
        supportedOrientations_, [value](const platform::Value& entry) { return entry.intValue() == value; });
}

void TRLViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
    // Only systems below 5.0 get the emulated orientation getter and event; newer systems return
    // at once.
    if (!systemVersionIsBelow("5.0"))
        return;
    int degrees = degreesForOrientation(static_cast<int>(interfaceOrientation()));
    // Example: orientation 3 defines window.orientation as 90 and then fires orientationchange.
    evaluate(platform::format(
        "window.__defineGetter__('orientation',function(){ return %d; });trellis.fireWindowEvent('orientationchange');",
        degrees));
}

void TRLViewController::javascriptAlert(std::string_view text) {
    evaluate(platform::format("alert('%@');", escapedForJavaScriptString(text)));
}

void TRLViewController::receivedOrientationChange() {
    // Shown again only when useSplashScreen_ is on and no splash image exists yet, so repeated
    // orientation notes do not add more splash views.
    if (!splashScreen_.imageView() && useSplashScreen_)
        showSplashScreen();
}

void TRLViewController::showSplashScreen() {
    // Falls back to "Default" unless the Info dictionary names a launch image file; layoutFor
    // picks the image from this name and the device state.
    std::string baseName = "Default";
    if (auto bundle = platform::Bundle::mainBundle()) {
        if (auto name = bundle->objectForInfoDictionaryKey("UILaunchImageFile").text())
            baseName = *name;
    }
    auto& application = platform::Application::sharedApplication();
    const TRLSplashScreen::Device device {
        .tablet = isIPad(),
        .deviceOrientation = static_cast<int>(platform::Device::currentDevice().orientation()),
        .statusBarOrientation = static_cast<int>(application.statusBarOrientation()),
        .screen = platform::Screen::mainScreen().bounds(),
        .statusBar = application.statusBarFrame(),
    };
    const auto layout = TRLSplashScreen::layoutFor(baseName, device);
    std::string spinnerStyle;
    // A missing or non-text TopActivityIndicator leaves the style empty for spinnerStyleFor.
    if (const auto* text = settings().get("TopActivityIndicator").text())
        spinnerStyle = *text;
    // The splash views are added to the host view's superview and centred on the host view; the
    // spinner shows unless ShowSplashScreenSpinner is false.
    splashScreen_.show(view()->superview(), layout, resolveImageResource(layout.imageName), view()->center(),
        TRLSplashScreen::spinnerStyleFor(spinnerStyle), settingIsTrue("ShowSplashScreenSpinner", true));
}

void TRLViewController::hideSplashScreen() { splashScreen_.hide(); }

platform::Dictionary TRLViewController::deviceProperties() const {
    const auto& device = platform::Device::currentDevice();
    std::string uuid;
    // The uuid is the name of the folder that holds the bundle: for "/x/abc/App.app" it is "abc".
    // With no bundle it is empty.
    if (auto bundle = platform::Bundle::mainBundle())
        uuid = std::filesystem::path(bundle->bundlePath()).parent_path().filename().string();
    platform::Dictionary properties;
    properties.set("platform", device.model());
    properties.set("version", device.systemVersion());
    properties.set("uuid", uuid);
    properties.set("name", device.name());
    properties.set("trellis", std::string(TrellisVersion));
    return properties;
}

std::optional<std::string> TRLViewController::appURLScheme() const {
    // Only the first URL type's first scheme counts; any missing or wrongly typed level gives
    // nullopt.
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle)
        return std::nullopt;
    const auto* types = bundle->objectForInfoDictionaryKey("CFBundleURLTypes").array();
    if (!types || types->empty() || !(*types)[0].isDictionary())
        return std::nullopt;
    const auto* schemes = (*types)[0].dictionary()->get("CFBundleURLSchemes").array();
    if (!schemes || schemes->empty() || !(*schemes)[0].isText())
        return std::nullopt;
    return *(*schemes)[0].text();
}

// Reached only through the observer that init registers, so a host that was never initialized does
// not sweep.
void TRLViewController::onAppWillTerminate(const platform::Notification&) { TRLTemporaryFolder::sweep(); }

void TRLViewController::fireDocumentEvent(std::string_view script) {
    // Before the first document there is no page to tell (and no bridge
    // script to call), so an event then would only log a script error.
    if (webView() && webView()->request())
        evaluate(script);
}

void TRLViewController::onAppWillResignActive(const platform::Notification&) {
    fireDocumentEvent("trellis.fireDocumentEvent('resign');");
}

void TRLViewController::onAppWillEnterForeground(const platform::Notification&) {
    fireDocumentEvent("trellis.fireDocumentEvent('resume');");
}

void TRLViewController::onAppDidBecomeActive(const platform::Notification&) {
    fireDocumentEvent("trellis.fireDocumentEvent('active');");
}

void TRLViewController::onAppDidEnterBackground(const platform::Notification&) {
    fireDocumentEvent("trellis.fireDocumentEvent('pause');");
}

bool TRLViewController::isIPad() {
    auto idiom = platform::Device::currentDevice().userInterfaceIdiom();
    return idiom && *idiom == platform::UserInterfaceIdiom::Pad;
}

std::string TRLViewController::resolveImageResource(std::string_view name) {
    // Below 4.0 the name gets an explicit .png suffix, with "~ipad" on tablets: "Default" becomes
    // "Default~ipad.png". Newer systems get the name unchanged.
    if (systemVersionIsBelow("4.0"))
        return platform::format(isIPad() ? "%@~ipad.png" : "%@.png", name);
    return std::string(name);
}

std::optional<std::string> TRLViewController::applicationDocumentsDirectory() {
    // Only the first Documents path is returned; nullopt when the search finds none.
    auto paths = platform::searchPathForDirectoriesInDomains(
        platform::SearchPathDirectory::Documents, platform::UserDomainMask, true);
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}
