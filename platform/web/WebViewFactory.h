#pragma once
// platform::WebViewFactory — makes every web view of the process. The engine
// is chosen here and nowhere else: code above platform/ asks for a WebView
// with a configuration and never names an implementation. On the simulated
// device that is the headless JavaScriptCore view; a WebKitGTK engine joins
// it here later. Main thread only, as the views it makes.

#include "platform/web/WebViewConfiguration.h"

#include <memory>

namespace platform {

class WebView;

class WebViewFactory {
public:
    // A new web view, not yet in any view tree, with no delegate.
    static std::shared_ptr<WebView> create(WebViewConfiguration configuration = {});
};

} // namespace platform
