#pragma once
// TRLNavigationPolicy — the web host's answer to a navigation that its web
// view is about to start, as a decision that the host then carries out. A
// function of the URL, the navigation type and a little of the host's state,
// so every rule can be checked without a page. First match wins:
//
//   "trellis:" (any case)                     DrainCommandQueue: the bridge's signal
//   file:                                     Allow
//   http, https, ftp, ftps allowed by the whitelist:
//     "OpenAllWhitelistURLsInWebView" set     AllowInWebViewBySetting
//     type other while a document is shown    OpenInBrowser
//     otherwise                               Allow
//   http, https, ftp, ftps not allowed        Refuse (the whitelist logs it)
//   any other scheme:
//     the host's error page is due            AllowErrorPage (once)
//     tel:                                    Allow
//     about:                                  Refuse
//     otherwise                               HandOff: to an app that opens it, else to the plugins
//
// Without a whitelist every http, https, ftp or ftps URL is refused. Any thread.

#include "platform/web/WebView.h"

namespace platform {
class URL;
}
class TRLWhitelist;

class TRLNavigationPolicy {
public:
    enum class Decision {
        DrainCommandQueue,
        Allow,
        AllowInWebViewBySetting,
        OpenInBrowser,
        Refuse,
        AllowErrorPage,
        HandOff,
    };

    struct HostState {
        const TRLWhitelist* whitelist = nullptr;
        // The settings' "OpenAllWhitelistURLsInWebView".
        bool openAllWhitelistURLsInWebView = false;
        // The web view's current request has a main document URL.
        bool showsDocument = false;
        // The next navigation is the host's own error page.
        bool loadFromString = false;
    };

    static Decision decide(const platform::URL& url, platform::WebViewNavigationType type, const HostState& host);
};
