#pragma once
// platform::WebView — the view that shows a web page: loads markup or a
// request, evaluates scripts in the page synchronously, keeps a back/forward
// history, and asks its delegate about every navigation before it happens.
// Implementations: HeadlessWebView (JavaScriptCore, no drawing) and
// WebKitGTKWebView (a real browser engine that draws). Views are made by WebViewFactory, the one place
// that chooses; nothing outside platform/ depends on which one runs.
//
// Main thread only. Loads are asynchronous: they start on a later turn of the
// main run loop and report through the delegate. The delegate is not owned;
// once it is gone, navigations proceed as if it had allowed them.
//
// A web view is a View in the view tree: frame, autoresizing mask, tag and
// background colour (white unless set) are the view's. The page settings
// (scales pages to fit, inline media, media needing a user action, the
// scroll view's bounce) are plain properties that the host sets; the
// headless view keeps them and draws only its background.

#include "platform/core/Error.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class WebView;

enum class WebViewNavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// Every operation is optional: the defaults behave as a delegate that does not
// implement it (allow the navigation, ignore the notice).
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;

    // Asked before a navigation of the main document or of a frame; false
    // refuses it and nothing changes.
    virtual bool webView_shouldStartLoadWithRequest_navigationType(
        WebView& webView, const URLRequest& request, WebViewNavigationType navigationType);
    virtual void webViewDidStartLoad(WebView& webView);
    virtual void webViewDidFinishLoad(WebView& webView);
    virtual void webView_didFailLoadWithError(WebView& webView, const Error& error);
};

// The scroll view inside a web view; only its bounce flag matters here.
class WebScrollView {
public:
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }

private:
    bool bounces_ = true;
};

class WebView : public View {
public:
    ~WebView() override = default;
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Loads markup as a document at baseURL; without one the document is
    // "about:blank" and relative references in it do not resolve.
    virtual void loadHTMLString(std::string html, std::optional<URL> baseURL) = 0;
    virtual void loadRequest(const URLRequest& request) = 0;
    // The request of the document shown now; none before the first load.
    virtual std::optional<URLRequest> request() const = 0;
    virtual bool isLoading() const = 0;
    virtual void reload() = 0;
    // Ends a load in progress; the delegate hears of it as a failed load.
    virtual void stopLoading() = 0;

    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;

    // Runs script in the page now and answers its completion value as text
    // (String(value)): empty for undefined, null and a thrown exception, which
    // is also logged. May be called from a delegate operation and from native
    // code the page's script called.
    virtual std::string stringByEvaluatingJavaScriptFromString(std::string_view script) = 0;

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
    void setAllowsInlineMediaPlayback(bool allows) { allowsInlineMediaPlayback_ = allows; }
    bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
    void setMediaPlaybackRequiresUserAction(bool required) { mediaPlaybackRequiresUserAction_ = required; }
    WebScrollView& scrollView() { return scrollView_; }
    const WebScrollView& scrollView() const { return scrollView_; }

protected:
    WebView() { setBackgroundColor(Color::whiteColor()); }

private:
    std::weak_ptr<WebViewDelegate> delegate_;
    bool scalesPageToFit_ = false;
    bool allowsInlineMediaPlayback_ = false;
    bool mediaPlaybackRequiresUserAction_ = true;
    WebScrollView scrollView_;
};

} // namespace platform
