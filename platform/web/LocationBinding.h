#pragma once
// The page's location: the parts of the document's URL (href, protocol, host,
// hostname, port, pathname, search, hash, origin), and navigation by
// assigning href, hash or search, assign(), replace() and reload(). A
// navigation is only requested here; the view puts it to its delegate once the
// running script has returned. "javascript:" URLs run their code instead.

#include <JavaScriptCore/JavaScript.h>

#include <string_view>

namespace platform {

class WebPage;

struct LocationBinding {
    // Makes the page's location object.
    static JSObjectRef create(WebPage& page);
    // Navigates to text resolved against the document's URL; an unusable URL
    // sets *exception.
    static void navigate(WebPage& page, std::string_view text, bool replacesEntry, JSValueRef* exception);
};

} // namespace platform
