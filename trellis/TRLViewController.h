#pragma once
// TRLViewController — the view controller that owns the app's full-screen web
// view. When its view loads it reads the settings list "Trellis", builds the
// whitelist and the plugin map, creates the web view, finds the start page in
// the www folder and loads it (through the enableAES / decodeHtml hooks a
// subclass overrides to serve an encrypted page). It answers the web view's
// navigation questions (the "trellis:" signal drains the command queue),
// tells the page about the device, the settings, rotation and application
// state changes after every load, shows a splash image until the first page
// has loaded, and holds back the memory purge while a plugin has a pending
// operation. It is the command delegate of every plugin (TRLCommandHost).
// Its companions: TRLNavigationPolicy decides navigations, TRLSplashScreen
// lays out the launch image, TRLTemporaryFolder sweeps the container's tmp
// folder when the app terminates. Once it has built its whitelist it hands it
// to the request filter (TRLURLProtocol::setWhitelist). Before it makes the
// web view it repairs the stored database paths, and after it registers
// TRLLocalStorage, which stands between the web view and the host.
//
// Made with std::make_shared, then init() (which subscribes to the device and
// application notifications the host follows). Main thread only. Texts from
// outside that go into page scripts are escaped for their string literal.

#include "platform/core/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"
#include "trellis/TRLCommandHost.h"
#include "trellis/TRLSplashScreen.h"
#include "trellis/TRLWhitelist.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Notification;
} // namespace platform

class TRLViewController : public platform::ViewController, public platform::WebViewDelegate, public TRLCommandHost {
public:
    static constexpr std::string_view TrellisVersion = "1.7.0";

    TRLViewController() = default;
    ~TRLViewController() override;

    // Subscribes to the orientation and application notifications, makes the
    // host its own command delegate, sets the www folder "www" and start page
    // "index.html", and logs the multitasking line.
    virtual void init();

    // Interface orientation values, never empty once the view has loaded.
    const platform::Array& supportedOrientations() const { return supportedOrientations_; }
    const std::shared_ptr<const TRLWhitelist>& whitelist() const { return whitelist_; }
    bool loadFromString() const { return loadFromString_; }
    const std::shared_ptr<platform::ImageView>& imageView() const { return splashScreen_.imageView(); }
    const std::shared_ptr<platform::ActivityIndicatorView>& activityView() const {
        return splashScreen_.activityView();
    }
    bool useSplashScreen() const { return useSplashScreen_; }
    void setUseSplashScreen(bool use) { useSplashScreen_ = use; }
    const std::string& wwwFolderName() const { return wwwFolderName_; }
    void setWwwFolderName(std::string name) { wwwFolderName_ = std::move(name); }
    const std::string& startPage() const { return startPage_; }
    void setStartPage(std::string page) { startPage_ = std::move(page); }
    const std::optional<std::string>& invokeString() const { return invokeString_; }
    void setInvokeString(std::optional<std::string> text) { invokeString_ = std::move(text); }

    // Hooks for an encrypted start page: enableAES leaves the flag set when
    // decodeHtml supplies the markup; this host clears it and loads the file.
    virtual void enableAES(bool& encrypted);
    virtual std::string decodeHtml();

    void printMultitaskingInfo() const;
    // Names to values; unknown names skipped; an empty result is [1].
    static platform::Array parseInterfaceOrientations(const platform::Value& names);
    // Degrees announced to the page: 4 → -90, 3 → 90, 2 → 180, others 0.
    static int degreesForOrientation(int orientation);

    void viewDidLoad() override;
    void viewDidUnload() override;
    void didReceiveMemoryWarning() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation) override;

    virtual std::shared_ptr<platform::WebView> newTrellisViewWithFrame(const platform::Rect& frame);
    void createTrellisView();

    void webViewDidStartLoad(platform::WebView&) override {}
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webView_didFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    bool webView_shouldStartLoadWithRequest_navigationType(platform::WebView& webView,
        const platform::URLRequest& request, platform::WebViewNavigationType navigationType) override;

    void javascriptAlert(std::string_view text);
    std::optional<std::string> pathForResource(std::string_view relativePath) override;

    void showSplashScreen();
    void hideSplashScreen();
    void receivedOrientationChange();
    platform::Dictionary deviceProperties() const;
    std::optional<std::string> appURLScheme() const;

    void onAppWillTerminate(const platform::Notification&);
    void onAppWillResignActive(const platform::Notification&);
    void onAppWillEnterForeground(const platform::Notification&);
    void onAppDidBecomeActive(const platform::Notification&);
    void onAppDidEnterBackground(const platform::Notification&);

    static bool isIPad();
    static std::string resolveImageResource(std::string_view name);
    static std::optional<std::string> applicationDocumentsDirectory();
    // The bundle resource name.plist with mutable containers; none when
    // missing or unreadable.
    static std::optional<platform::Value> getBundlePlist(std::string_view name);
    static std::string_view trellisVersion() { return TrellisVersion; }

private:
    std::shared_ptr<TRLViewController> self() {
        return std::static_pointer_cast<TRLViewController>(shared_from_this());
    }
    bool settingIsTrue(std::string_view key, bool whenAbsent) const;
    std::string evaluate(std::string_view script);
    void fireDocumentEvent(std::string_view script);

    platform::Array supportedOrientations_;
    std::shared_ptr<const TRLWhitelist> whitelist_;
    bool loadFromString_ = false;
    TRLSplashScreen splashScreen_;
    bool useSplashScreen_ = false;
    std::string wwwFolderName_;
    std::string startPage_;
    std::optional<std::string> invokeString_;
    bool initialized_ = false;
};
