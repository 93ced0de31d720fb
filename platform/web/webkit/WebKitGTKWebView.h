#pragma once
// platform::WebKitGTKWebView — a web view on WebKitGTK (webkit2gtk-4.1, GTK
// 3): the page is laid out, run and drawn by a real browser engine in its own
// processes. Made by WebViewFactory once WebKitEngine has started.
//
// Navigation: WebKit asks before every navigation of the main frame and of
// frames, host loads included (type Other), and the delegate answers on a
// later turn of the main RunLoop; a navigation that would open a new window
// is asked the same way and, when allowed, loads in this view. Start, finish
// and failure reach the delegate on later turns too, in the order WebKit
// reported them; a stopped or overtaken load fails with the cancelled error
// (-999). So no delegate operation ever runs inside another call on the view.
//
// Scripts: stringByEvaluatingJavaScriptFromString runs the script in the
// page's global scope and waits for the answer, running GLib's sources only,
// for at most the configuration's script time limit; the answer follows the
// headless view's rules (empty for undefined, null and an exception, which
// is logged as "JavaScript error: ..."). The page's console output and
// uncaught errors are written to the system log in the headless view's
// lines; alert() writes "JavaScript alert: <text>" and the script goes on.
//
// The host rule: before each load the view takes the engine's compiled
// content rules for WebContentFilter, so a refused host receives no request,
// whether for the page, a frame, a script, an image or a WebSocket.
//
// Drawing: the view lives in an off-screen GTK window of its frame's size
// until a desktop window takes its widget; drawRect draws a snapshot of the
// page, taken then. Main thread only.

#include "platform/web/WebView.h"
#include "platform/web/WebViewConfiguration.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace platform {

class Image;

class WebKitGTKWebView final : public WebView {
public:
    // Null when the engine has not started.
    static std::shared_ptr<WebKitGTKWebView> create(WebViewConfiguration configuration = {});
    ~WebKitGTKWebView() override;

    void loadHTMLString(std::string html, std::optional<URL> baseURL) override;
    void loadRequest(const URLRequest& request) override;
    std::optional<URLRequest> request() const override;
    bool isLoading() const override;
    void reload() override;
    void stopLoading() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script) override;

    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void layoutSubviews() override;

    // The page as drawn now, at the frame's size; null when it cannot be taken.
    std::shared_ptr<Image> snapshot();
    // Shows the page in fixed (a GtkFixed of a desktop window) at origin,
    // taking it out of the off-screen window, or moves it there.
    void placeInFixed(GtkWidget* fixed, Point origin);
    // Back into the off-screen window.
    void returnOffScreen();
    const WebViewConfiguration& configuration() const { return configuration_; }

private:
    class Signals;

    explicit WebKitGTKWebView(WebViewConfiguration configuration);
    std::shared_ptr<WebKitGTKWebView> shared_from_this() {
        return std::static_pointer_cast<WebKitGTKWebView>(View::shared_from_this());
    }
    std::weak_ptr<WebKitGTKWebView> weak_from_this() { return shared_from_this(); }

    void prepareToLoad();
    void fitWidgetToFrame();

    WebViewConfiguration configuration_;
    WebKitWebView* view_ = nullptr;
    GtkWidget* offscreenWindow_ = nullptr;
    std::uint64_t filterGeneration_ = 0;
    bool filterApplied_ = false;
    // The load in progress failed; its finish is not a success.
    bool loadFailed_ = false;
    // A document has arrived: scripts have a page to run in.
    bool documentCommitted_ = false;
};

} // namespace platform
