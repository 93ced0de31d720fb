#pragma once
// platform::WebPageClient — what a WebPage asks of the web view that shows it:
// the navigations its script starts, alerts, and the view's history and size.
// The view decides; the page only reports. Main thread.

#include "platform/foundation/URL.h"
#include "platform/web/WebView.h"

#include <string>

namespace platform {

class WebPageClient {
public:
    struct NavigationRequest {
        URL url;
        WebViewNavigationType type = WebViewNavigationType::Other;
        // location.replace(): the new document takes the current history entry.
        bool replacesEntry = false;
    };

    virtual ~WebPageClient() = default;

    // The page's outermost script has returned to native code: the moment
    // navigations it started are put to the delegate.
    virtual void pageDidReturnFromScript() = 0;
    virtual void pageRequestsNavigation(NavigationRequest request) = 0;
    virtual void pageRequestsFrameNavigation(URL url) = 0;
    // history.go(delta); 0 reloads.
    virtual void pageRequestsHistoryStep(int delta) = 0;
    virtual void pageShowsAlert(std::string message) = 0;

    virtual int historyLength() const = 0;
    // The view's frame: the page's window size.
    virtual Rect viewport() const = 0;
};

} // namespace platform
