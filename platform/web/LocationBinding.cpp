/*
 * Implements the script-visible Location object, whose getters read parts of the page's current
 * URL and whose setters and methods request navigations. Each getter finds its page through the
 * script context, not through the object, so the object carries no private data. Getters pick a
 * formatter from the parts table by index, so that table and the class's static values must stay
 * in the same order. Every navigation except reload goes through navigate, which trims leading
 * whitespace, runs "javascript:" text, resolves the rest against the page and hands the URL to the
 * page's client.
 */
#include "platform/web/LocationBinding.h"

#include "platform/core/ASCIICase.h"
#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSString.h"
#include "platform/web/WebPage.h"

#include <algorithm>

namespace platform {

namespace {

// The path as written in the URL (escaped), which is what pathname shows.
std::string escapedPath(const URL& url) {
    // The resource specifier is the URL after the scheme's colon. When it starts with an
    // authority, everything up to the first "/", "?" or "#" after it is dropped; for example
    // "//h:81/a%20b?q#f" becomes "/a%20b?q#f" and then "/a%20b".
    std::string rest = url.resourceSpecifier();
    if (rest.starts_with("//"))
        rest.erase(0, std::min(rest.find_first_of("/?#", 2), rest.size()));
    return rest.substr(0, rest.find_first_of("?#"));
}

// Appends the port only when the URL has one: host "h" with port 8080 gives "h:8080", and with no
// port just "h".
std::string hostWithPort(const URL& url) {
    auto port = url.port();
    return port ? url.host() + ":" + std::to_string(*port) : url.host();
}

using Part = std::string (*)(const URL&);

// In the order of the class's static values below.
const std::pair<const char*, Part> parts[] = {
    {"href", [](const URL& url) { return url.absoluteString(); }},
    {"protocol", [](const URL& url) { return asciiLowercased(url.scheme()) + ":"; }},
    {"host", hostWithPort},
    {"hostname", [](const URL& url) { return url.host(); }},
    {"port", [](const URL& url) { return url.port() ? std::to_string(*url.port()) : std::string(); }},
    {"pathname", escapedPath},
    {"search", [](const URL& url) { return url.query().empty() ? std::string() : "?" + url.query(); }},
    {"hash", [](const URL& url) { return url.fragment().empty() ? std::string() : "#" + url.fragment(); }},
    {"origin",
        [](const URL& url) {
            std::string scheme = asciiLowercased(url.scheme());
            if (scheme != "http" && scheme != "https" && scheme != "file")
                return std::string("null");
            return scheme + "://" + hostWithPort(url);
        }},
};

WebPage* pageOf(JSContextRef context) { return WebPage::fromContext(context); }

// One getter per static value. The index selects the entry of the parts table, so getter<2>
// formats with hostWithPort. Without a page, every part reads as the empty string.
template <std::size_t index>
JSValueRef getter(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef*) {
    WebPage* page = pageOf(context);
    return makeString(context, page ? parts[index].second(page->url()) : std::string());
}

// Assigning href navigates to the text as given, adding a history entry. Returning true marks the
// set as handled, even when there is no page.
bool setHref(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef value, JSValueRef* exception) {
    if (WebPage* page = pageOf(context))
        LocationBinding::navigate(*page, toUTF8(context, value), false, exception);
    return true;
}

// hash and search navigate to the document's URL with that part replaced.
bool setPart(JSContextRef context, JSValueRef value, char marker, JSValueRef* exception) {
    // With no page the assignment is accepted and dropped.
    WebPage* page = pageOf(context);
    if (!page)
        return true;
    // One leading marker is stripped, so assigning "?b" and "b" to search give the same result.
    std::string text = toUTF8(context, value);
    if (!text.empty() && text.front() == marker)
        text.erase(0, 1);
    std::string base = page->url().absoluteString();
    // For hash the base keeps the query and cuts at "#". For search it cuts at the first "?" or
    // "#".
    base = base.substr(0, base.find_first_of(marker == '#' ? "#" : "?#"));
    if (marker == '?') {
        std::string fragment = page->url().fragment();
        LocationBinding::navigate(
            *page, base + "?" + text + (fragment.empty() ? "" : "#" + fragment), false, exception);
        return true;
    }
    LocationBinding::navigate(*page, base + "#" + text, false, exception);
    return true;
}

bool setHash(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef value, JSValueRef* exception) {
    return setPart(context, value, '#', exception);
}

bool setSearch(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef value, JSValueRef* exception) {
    return setPart(context, value, '?', exception);
}

// A missing argument becomes the text "undefined", which then resolves as a relative URL.
JSValueRef assign(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef* exception) {
    if (WebPage* page = pageOf(context))
        LocationBinding::navigate(
            *page, js::stringArgument(context, count, arguments, 0).value_or("undefined"), false, exception);
    return JSValueMakeUndefined(context);
}

// Same as assign, except it asks for the current history entry to be replaced.
JSValueRef replace(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef* exception) {
    if (WebPage* page = pageOf(context))
        LocationBinding::navigate(
            *page, js::stringArgument(context, count, arguments, 0).value_or("undefined"), true, exception);
    return JSValueMakeUndefined(context);
}

// Reload goes straight to the client with the current URL, bypassing navigate. It never runs
// "javascript:" text and never raises, and it does nothing without a page or a client.
JSValueRef reload(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[], JSValueRef*) {
    WebPage* page = pageOf(context);
    if (auto client = page ? page->client() : nullptr)
        client->pageRequestsNavigation({page->url(), WebViewNavigationType::Reload, false});
    return JSValueMakeUndefined(context);
}

JSValueRef toString(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[], JSValueRef*) {
    WebPage* page = pageOf(context);
    return makeString(context, page ? page->url().absoluteString() : std::string());
}

JSClassRef locationClass() {
    // The class is created once, on first use, and reused for every page. The null entries end
    // each table.
    static JSClassRef locationClass = [] {
        static const JSStaticValue values[] = {
            {"href", getter<0>, setHref, kJSPropertyAttributeDontDelete},
            {"protocol", getter<1>, nullptr, kJSPropertyAttributeDontDelete},
            {"host", getter<2>, nullptr, kJSPropertyAttributeDontDelete},
            {"hostname", getter<3>, nullptr, kJSPropertyAttributeDontDelete},
            {"port", getter<4>, nullptr, kJSPropertyAttributeDontDelete},
            {"pathname", getter<5>, nullptr, kJSPropertyAttributeDontDelete},
            {"search", getter<6>, setSearch, kJSPropertyAttributeDontDelete},
            {"hash", getter<7>, setHash, kJSPropertyAttributeDontDelete},
            {"origin", getter<8>, nullptr, kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete},
            {nullptr, nullptr, nullptr, 0},
        };
        static const JSStaticFunction functions[] = {
            {"assign", assign, kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {"replace", replace, kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {"reload", reload, kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {"toString", toString, kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {nullptr, nullptr, 0},
        };
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Location";
        definition.staticValues = values;
        definition.staticFunctions = functions;
        return JSClassCreate(&definition);
    }();
    return locationClass;
}

} // namespace

// Needs the page's context only to make the object. All state is looked up again on each access.
JSObjectRef LocationBinding::create(WebPage& page) { return JSObjectMake(page.context(), locationClass(), nullptr); }

void LocationBinding::navigate(WebPage& page, std::string_view text, bool replacesEntry, JSValueRef* exception) {
    std::string trimmed(text);
    // Only leading HTML whitespace is trimmed. When the text is all whitespace, find_first_not_of
    // returns npos and min clamps it to the size, which empties the string.
    trimmed.erase(0, std::min(trimmed.find_first_not_of(" \t\n\f\r"), trimmed.size()));
    // The scheme is matched without regard to case. The code after the 11-character "javascript:"
    // prefix is passed, unresolved, to the page's internal runner, and nothing is navigated.
    if (startsWithIgnoringASCIICase(trimmed, "javascript:")) {
        JSContextRef context = page.context();
        page.callInternal("runJavaScriptURL", {makeString(context, std::string_view(trimmed).substr(11))});
        return;
    }
    auto url = page.resolveURL(trimmed);
    // Text the page cannot resolve throws a SyntaxError into the calling script, and no navigation
    // is requested.
    if (!url) {
        js::raise(page.context(), exception, "SyntaxError", "The string did not match the expected pattern.");
        return;
    }
    // Without a client the resolved URL is dropped silently.
    if (auto client = page.client())
        client->pageRequestsNavigation({*url, WebViewNavigationType::Other, replacesEntry});
}

} // namespace platform
