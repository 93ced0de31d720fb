#pragma once
// platform::WebViewFactory — makes every web view of the process. The engine
// is chosen here and nowhere else: code above platform/ asks for a WebView
// with a configuration and never names an implementation.
//   Headless  JavaScriptCore without drawing (HeadlessWebView); the default.
//   WebKit    WebKitGTK, drawn by a real browser engine (WebKitGTKWebView);
//             needs a display server, and runs on real time only.
// The launcher picks the engine once, before the first view. Main thread
// only, as the views it makes.

#include "platform/core/ErrorOr.h"
#include "platform/web/WebViewConfiguration.h"

#include <memory>

namespace platform {

class WebView;

enum class WebEngine { Headless, WebKit };

class WebViewFactory {
public:
    // Makes later views with engine; starting WebKit fails when no display
    // server opens (the engine stays as it was then).
    static ErrorOr<void> useEngine(WebEngine engine);
    static WebEngine engine();

    // A new web view, not yet in any view tree, with no delegate.
    static std::shared_ptr<WebView> create(WebViewConfiguration configuration = {});
};

} // namespace platform
