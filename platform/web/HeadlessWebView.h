#pragma once
// platform::HeadlessWebView — the web view of the simulated device: pages run
// in JavaScriptCore, markup is parsed by Gumbo, nothing is drawn. Each load
// gets a fresh global context (WebPage) with a small browser environment.
//
// Loading: a load asks the delegate first (navigation type 5 for the host's
// own loads), then reports didStartLoad, runs the document's scripts in order,
// fires DOMContentLoaded and load, and reports didFinishLoad; a load that
// fails reports didFailLoadWithError, and one that is stopped or overtaken by
// another reports the cancelled error (-999). A refused navigation changes
// nothing.
//
// Navigations the page starts (assigning location, history steps, a frame's
// src, a tapped link) are put to the delegate once the running script has
// returned, in the order started; a newer main-document navigation replaces
// one still waiting, but frame navigations are never merged with those or
// with each other (the bridge signals through a hidden frame, so a location
// change in the same turn cannot swallow it). An allowed one loads on a later
// turn; one that only changes the fragment stays in the document and fires
// hashchange; an allowed frame navigation reports its own start and finish
// (frames show nothing).
//
// Limits: a script that runs past the configuration's time limit is stopped
// and logged; markup that takes longer than the parse budget fails its load.
// Local storage lives in the configuration's store folder, one file per
// origin; session storage lives as long as the view.
//
// The simulated user (tests, the automation API) taps links and dismisses
// alerts through the operations at the end. Main thread only.

#include "platform/web/BackForwardList.h"
#include "platform/web/JSVirtualMachine.h"
#include "platform/web/WebPageClient.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewConfiguration.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class StorageArea;
class WebPage;

class HeadlessWebView final : public WebView, public WebPageClient {
public:
    static std::shared_ptr<HeadlessWebView> create(WebViewConfiguration configuration = {});
    ~HeadlessWebView() override;

    void loadHTMLString(std::string html, std::optional<URL> baseURL) override;
    void loadRequest(const URLRequest& request) override;
    std::optional<URLRequest> request() const override;
    bool isLoading() const override { return loading_; }
    void reload() override;
    void stopLoading() override;
    bool canGoBack() const override { return history_.canGoBack(); }
    bool canGoForward() const override { return history_.canGoForward(); }
    void goBack() override;
    void goForward() override;
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script) override;

    const WebViewConfiguration& configuration() const { return configuration_; }

    // The simulated user taps the element with that id: it gets a click, and
    // a link inside which it sits navigates (type 0) unless the click was
    // cancelled. False when the page has no such element.
    bool tapLinkWithId(std::string_view identifier);
    // The texts of the alerts on screen, oldest first. The page's alert()
    // shows one (and logs "JavaScript alert: <text>"); script goes on at once.
    const std::deque<std::string>& alerts() const { return alerts_; }
    // The simulated user presses "OK" on the oldest alert; false when none is shown.
    bool dismissAlert();

private:
    std::shared_ptr<HeadlessWebView> shared_from_this() {
        return std::static_pointer_cast<HeadlessWebView>(View::shared_from_this());
    }
    std::weak_ptr<HeadlessWebView> weak_from_this() { return shared_from_this(); }

    struct Navigation {
        enum class Kind { New, Replace, Reload, Traverse };

        explicit Navigation(URLRequest request) : request(std::move(request)) {}

        URLRequest request;
        WebViewNavigationType type = WebViewNavigationType::Other;
        Kind kind = Kind::New;
        // Markup to show instead of fetching the request.
        std::optional<std::string> html;
        // Traversals: the history entry and its document.
        std::size_t historyIndex = 0;
        std::uint64_t documentIdentifier = 0;
    };
    struct PendingNavigation {
        Navigation navigation;
        bool frame = false;
    };

    explicit HeadlessWebView(WebViewConfiguration configuration);

    void pageDidReturnFromScript() override;
    void pageRequestsNavigation(NavigationRequest request) override;
    void pageRequestsFrameNavigation(URL url) override;
    void pageRequestsHistoryStep(int delta) override;
    void pageShowsAlert(std::string message) override;
    int historyLength() const override { return static_cast<int>(history_.size()); }
    Rect viewport() const override { return frame(); }

    static Navigation navigationTo(URLRequest request, WebViewNavigationType type);
    std::optional<Navigation> navigationToEntry(int offset) const;
    // A reload of the current history entry; none before the first load.
    std::optional<Navigation> reloadNavigation() const;
    void requestMainNavigation(Navigation navigation);
    // Host loads: asked and started on a later turn, unless a newer navigation comes first.
    void scheduleNavigation(Navigation navigation, bool askDelegate);
    bool delegateAllows(const Navigation& navigation);
    void flushNavigations();
    void proceed(const Navigation& navigation);
    bool staysInDocument(const Navigation& navigation) const;
    void navigateWithinDocument(const Navigation& navigation);
    void beginLoad(const Navigation& navigation);
    void commitLoad(std::uint64_t generation, const Navigation& navigation, std::string_view html);
    void finishLoad(std::uint64_t generation);
    void failLoad(std::uint64_t generation, const Error& error);
    void cancelLoad();
    void recordHistory(const Navigation& navigation, std::uint64_t documentIdentifier);

    std::shared_ptr<WebPage> ensurePage();
    std::shared_ptr<WebPage> makePage(const URL& url, std::uint64_t documentIdentifier);
    std::shared_ptr<StorageArea> localStorageFor(const URL& url);
    std::shared_ptr<StorageArea> sessionStorageFor(const URL& url);

    WebViewConfiguration configuration_;
    std::shared_ptr<JSVirtualMachine> virtualMachine_;
    std::shared_ptr<WebPage> page_;
    BackForwardList history_;
    std::deque<PendingNavigation> pendingNavigations_;
    bool flushing_ = false;
    bool loading_ = false;
    std::optional<URL> loadingURL_;
    std::uint64_t loadGeneration_ = 0;
    std::uint64_t navigationGeneration_ = 0;
    std::uint64_t nextDocumentIdentifier_ = 1;
    // Session storage, and local storage when it is not kept on disk, by origin.
    std::map<std::string, std::shared_ptr<StorageArea>> memoryStorage_;
    std::deque<std::string> alerts_;
};

} // namespace platform
