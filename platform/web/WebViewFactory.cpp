/*
 * Keeps the process-wide engine choice and turns each create call into a view of that engine. The
 * choice changes only through useEngine, and only after the chosen engine has started.
 */
#include "platform/web/WebViewFactory.h"

#include "platform/web/HeadlessWebView.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/web/webkit/WebKitGTKWebView.h"

namespace platform {

namespace {

WebEngine& currentEngine() {
    // A function-local static, so the choice exists before any call and starts as Headless.
    static WebEngine engine = WebEngine::Headless;
    return engine;
}

} // namespace

ErrorOr<void> WebViewFactory::useEngine(WebEngine engine) {
    if (engine == WebEngine::WebKit) {
        // On failure the previous engine is kept, so later views still get an engine that works;
        // Headless needs no start and cannot fail here.
        if (auto started = WebKitEngine::start(); started.isError())
            return started.error();
    }
    currentEngine() = engine;
    return {};
}

WebEngine WebViewFactory::engine() { return currentEngine(); }

std::shared_ptr<WebView> WebViewFactory::create(WebViewConfiguration configuration) {
    if (currentEngine() == WebEngine::WebKit)
        return WebKitGTKWebView::create(std::move(configuration));
    return HeadlessWebView::create(std::move(configuration));
}

} // namespace platform
