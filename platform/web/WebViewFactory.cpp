#include "platform/web/WebViewFactory.h"

#include "platform/web/HeadlessWebView.h"

namespace platform {

std::shared_ptr<WebView> WebViewFactory::create(WebViewConfiguration configuration) {
    return HeadlessWebView::create(std::move(configuration));
}

} // namespace platform
