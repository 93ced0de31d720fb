/*
 * Supplies the delegate defaults: every navigation is allowed, and the start, finish and failure
 * notices do nothing.
 */
#include "platform/web/WebView.h"

namespace platform {

bool WebViewDelegate::webView_shouldStartLoadWithRequest_navigationType(
    WebView&, const URLRequest&, WebViewNavigationType) {
    return true;
}

void WebViewDelegate::webViewDidStartLoad(WebView&) {}

void WebViewDelegate::webViewDidFinishLoad(WebView&) {}

void WebViewDelegate::webView_didFailLoadWithError(WebView&, const Error&) {}

} // namespace platform
