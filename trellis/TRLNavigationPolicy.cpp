/*
 * Decides a navigation from the lowercased scheme, the URL and the host state, checking rules in a
 * fixed order so the first match wins.
 */
#include "trellis/TRLNavigationPolicy.h"

#include "platform/core/ASCIICase.h"
#include "platform/foundation/URL.h"
#include "trellis/TRLWhitelist.h"

TRLNavigationPolicy::Decision TRLNavigationPolicy::decide(
    const platform::URL& url, platform::WebViewNavigationType type, const HostState& host) {
    const std::string scheme = platform::asciiLowercased(url.scheme());
    if (scheme == "trellis")
        return Decision::DrainCommandQueue;
    if (url.isFileURL())
        return Decision::Allow;
    if (TRLWhitelist::schemeIsAllowed(scheme)) {
        // A whitelisted scheme is refused when there is no whitelist or it rejects the URL.
        if (!host.whitelist || !host.whitelist->URLIsAllowed(url))
            return Decision::Refuse;
        if (host.openAllWhitelistURLsInWebView)
            return Decision::AllowInWebViewBySetting;
        if (type == platform::WebViewNavigationType::Other && host.showsDocument)
            return Decision::OpenInBrowser;
        return Decision::Allow;
    }
    // The error-page check precedes tel and about, so while loadFromString is set any non-web
    // scheme is allowed.
    if (host.loadFromString)
        return Decision::AllowErrorPage;
    if (scheme == "tel")
        return Decision::Allow;
    if (scheme == "about")
        return Decision::Refuse;
    return Decision::HandOff;
}
