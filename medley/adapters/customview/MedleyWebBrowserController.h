#pragma once
// MedleyWebBrowserController — the modal in-app browser that adapters open
// for landing pages: a second web view of the platform (WebViewFactory),
// loading over the URL loading system (so the process's request filter
// applies), above a toolbar of back, forward, link-out, reload, stop and
// close. While a page loads the toolbar shows stop instead of reload, and
// the reverse when no page loads. Link-out hands the current page to the
// system browser and leaves this one open; close dismisses it. A "mailto"
// link goes to the mail application.
//
// The browser is built in code. Its toolbar items keep a fixed order, which
// the two item sets rely on: back 0, forward 1, space 2, link-out 3, reload
// 4, stop 5, space 6, close 7. loadingButtons is the items without index 4,
// loadedButtons without index 5.
//
// Main thread only. Made with std::make_shared (createBrowser does). The
// delegate and the presenting controller are weak. When the browser has
// disappeared it tells its delegate webBrowserClosed; the delegate usually
// drops the browser then, which keeps itself alive until that call returns.

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

#include <memory>
#include <vector>

class MedleyWebBrowserController;

class MedleyWebBrowserControllerDelegate {
public:
    virtual ~MedleyWebBrowserControllerDelegate() = default;
    virtual void webBrowserClosed(MedleyWebBrowserController& controller) = 0;
};

class MedleyWebBrowserController : public platform::ViewController, public platform::WebViewDelegate {
public:
    enum ItemIndex : std::size_t {
        BackIndex = 0,
        ForwardIndex = 1,
        LinkOutIndex = 3,
        ReloadIndex = 4,
        StopIndex = 5,
        CloseIndex = 7,
    };

    // A browser whose view loads on first use (init).
    static std::shared_ptr<MedleyWebBrowserController> createBrowser();
    MedleyWebBrowserController() = default;
    ~MedleyWebBrowserController() override;

    std::shared_ptr<MedleyWebBrowserControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MedleyWebBrowserControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::ViewController> viewControllerForPresenting() const {
        return viewControllerForPresenting_.lock();
    }

    // The outlets; valid once the view has loaded.
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::Toolbar>& toolBar() const { return toolBar_; }
    const std::shared_ptr<platform::BarButtonItem>& backButton() const { return backButton_; }
    const std::shared_ptr<platform::BarButtonItem>& forwardButton() const { return forwardButton_; }
    const std::shared_ptr<platform::BarButtonItem>& reloadButton() const { return reloadButton_; }
    const std::shared_ptr<platform::BarButtonItem>& stopButton() const { return stopButton_; }
    const std::shared_ptr<platform::BarButtonItem>& linkOutButton() const { return linkOutButton_; }
    const std::shared_ptr<platform::BarButtonItem>& closeButton() const { return closeButton_; }
    const std::vector<std::shared_ptr<platform::BarButtonItem>>& loadingButtons() const { return loadingButtons_; }
    const std::vector<std::shared_ptr<platform::BarButtonItem>>& loadedButtons() const { return loadedButtons_; }

    // The modal transition for a banner animation type: 1 and 2 (flips)
    // flip horizontally, 7 (fade) cross-dissolves, the rest cover vertically.
    static platform::ViewController::ModalTransitionStyle transitionStyleFor(int animationType);
    // Remembers controller and has it present the browser, animated.
    void presentWithController_transition(
        const std::shared_ptr<platform::ViewController>& controller, int animationType);
    void loadURL(const platform::URL& url);

    void back();
    void forward();
    void reload();
    void stop();
    void linkOut();
    void close();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) override;
    // A person's close is the close item.
    void closeAsUser() override { close(); }
    bool isInAppBrowser() const override { return true; }

    bool webView_shouldStartLoadWithRequest_navigationType(platform::WebView& webView,
        const platform::URLRequest& request, platform::WebViewNavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webView_didFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;

private:
    std::shared_ptr<platform::WebView> makeWebView(const platform::Rect& frame);
    std::shared_ptr<platform::BarButtonItem> makeItem(
        std::shared_ptr<platform::BarButtonItem> item, void (MedleyWebBrowserController::*action)());
    void showLoaded();

    std::weak_ptr<MedleyWebBrowserControllerDelegate> delegate_;
    std::weak_ptr<platform::ViewController> viewControllerForPresenting_;
    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::Toolbar> toolBar_;
    std::shared_ptr<platform::BarButtonItem> backButton_;
    std::shared_ptr<platform::BarButtonItem> forwardButton_;
    std::shared_ptr<platform::BarButtonItem> reloadButton_;
    std::shared_ptr<platform::BarButtonItem> stopButton_;
    std::shared_ptr<platform::BarButtonItem> linkOutButton_;
    std::shared_ptr<platform::BarButtonItem> closeButton_;
    std::vector<std::shared_ptr<platform::BarButtonItem>> loadingButtons_;
    std::vector<std::shared_ptr<platform::BarButtonItem>> loadedButtons_;
};
