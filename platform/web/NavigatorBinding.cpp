/*
 * Builds a plain navigator object from the page's environment and installs it on the global object
 * as a read-only property. Only the binding on the global object is read-only, so scripts can
 * still add to or change the navigator's own properties.
 */
#include "platform/web/NavigatorBinding.h"

#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSString.h"
#include "platform/web/WebPage.h"

namespace platform {

void NavigatorBinding::install(WebPage& page) {
    JSContextRef context = page.context();
    const std::string& userAgent = page.environment().userAgent;
    JSObjectRef navigator = JSObjectMake(context, nullptr, nullptr);
    js::setProperty(context, navigator, "userAgent", makeString(context, userAgent));
    js::setProperty(context, navigator, "appName", makeString(context, std::string_view("Netscape")));
    // appVersion is the user agent with a leading "Mozilla/" removed, so "Mozilla/5.0 (X)" gives
    // "5.0 (X)". A user agent without that prefix is used whole.
    js::setProperty(context, navigator, "appVersion",
        makeString(context, userAgent.starts_with("Mozilla/") ? std::string_view(userAgent).substr(8) : userAgent));
    js::setProperty(context, navigator, "platform", makeString(context, page.environment().platformName));
    js::setProperty(context, navigator, "language", makeString(context, std::string_view("en-us")));
    js::setProperty(context, navigator, "onLine", JSValueMakeBoolean(context, true));
    js::setProperty(context, navigator, "cookieEnabled", JSValueMakeBoolean(context, true));
    js::setProperty(context, JSContextGetGlobalObject(context), "navigator", navigator, js::readOnly);
}

} // namespace platform
