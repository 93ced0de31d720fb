/*
 * Links the script-side document to native code. It lists the embedded document scripts in run
 * order, installs six native hooks on an object the caller passes, and converts parsed HTML nodes
 * into plain array records. Every hook finds its WebPage through the context and returns null, an
 * empty value or undefined when there is none. The navigation hooks parse the URL and hand it to
 * the page's client rather than loading anything themselves.
 */
#include "platform/web/DocumentBinding.h"

#include "platform/web/BrowserScripts.h"
#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSProtectedValue.h"
#include "platform/web/JSString.h"
#include "platform/web/WebPage.h"

namespace platform {

std::span<const EmbeddedScript* const> DocumentBinding::scriptFiles() {
    // In this order: each file reads, as it runs, what the files before it
    // added to dom.
    static constexpr const EmbeddedScript* inOrder[] = {
        &scripts::domTree,
        &scripts::domSelectors,
        &scripts::domMarkup,
        &scripts::domNodes,
        &scripts::document,
    };
    // The static array outlives every caller, so the returned span stays valid.
    return inOrder;
}

namespace {

// Returns the first argument resolved by the page, as an absolute string. It returns null when
// there is no page, no string argument, or resolution fails.
JSValueRef resolveURL(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto text = js::stringArgument(context, count, arguments, 0);
    auto url = page && text ? page->resolveURL(*text) : std::nullopt;
    return url ? makeString(context, url->absoluteString()) : JSValueMakeNull(context);
}

JSValueRef documentURL(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[], JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    // With no page this returns an empty string, not null.
    return makeString(context, page ? page->url().absoluteString() : std::string());
}

JSValueRef parseFragment(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
    const JSValueRef arguments[], JSValueRef* exception) {
    WebPage* page = WebPage::fromContext(context);
    if (!page)
        return JSObjectMakeArray(context, 0, nullptr, nullptr);
    // Missing markup parses as empty text and a missing context element as div. The parse is
    // limited by the environment's parseBudget, and a parse failure is thrown into script as an
    // Error.
    std::string markup = js::stringArgument(context, count, arguments, 0).value_or("");
    std::string element = js::stringArgument(context, count, arguments, 1).value_or("div");
    auto nodes = HTMLParser::parseFragment(markup, element, page->environment().parseBudget);
    if (nodes.isError())
        return js::raise(context, exception, "Error", nodes.error().localizedDescription());
    return DocumentBinding::makeRecords(context, nodes.value());
}

JSValueRef runScriptElement(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
    const JSValueRef arguments[], JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    // Returns early, with no effect, unless there is a page, at least three arguments and an
    // object as the first.
    if (!page || count < 3 || !JSValueIsObject(context, arguments[0]))
        return JSValueMakeUndefined(context);
    JSObjectRef element = JSValueToObject(context, arguments[0], nullptr);
    std::optional<std::string> source;
    // A null or undefined src is passed as no source at all. Any other value is converted to text.
    if (!JSValueIsNull(context, arguments[1]) && !JSValueIsUndefined(context, arguments[1]))
        source = toUTF8(context, arguments[1]);
    page->runInsertedScript(element, std::move(source), toUTF8(context, arguments[2]));
    return JSValueMakeUndefined(context);
}

JSValueRef navigateFrame(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
    const JSValueRef arguments[], JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto text = js::stringArgument(context, count, arguments, 0);
    auto url = text ? URL::URLWithString(*text) : std::nullopt;
    // An unparsable URL or a page without a client makes this call do nothing.
    if (auto client = page && url ? page->client() : nullptr)
        client->pageRequestsFrameNavigation(*url);
    return JSValueMakeUndefined(context);
}

JSValueRef followLink(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto text = js::stringArgument(context, count, arguments, 0);
    auto url = text ? URL::URLWithString(*text) : std::nullopt;
    if (auto client = page && url ? page->client() : nullptr)
        client->pageRequestsNavigation({*url, WebViewNavigationType::LinkClicked, false});
    return JSValueMakeUndefined(context);
}

} // namespace

// The hooks go on the passed object, not the global one. The script files receive that object as
// their native argument.
void DocumentBinding::install(WebPage& page, JSObjectRef native) {
    JSContextRef context = page.context();
    js::setFunction(context, native, "resolveURL", resolveURL);
    js::setFunction(context, native, "documentURL", documentURL);
    js::setFunction(context, native, "parseFragment", parseFragment);
    js::setFunction(context, native, "runScriptElement", runScriptElement);
    js::setFunction(context, native, "navigateFrame", navigateFrame);
    js::setFunction(context, native, "followLink", followLink);
}

// Record i goes at index i of the result, so records stay in the parser's node order. Attributes
// flatten into alternating name and value entries: id=a and class=b become ["id","a","class","b"].
JSObjectRef DocumentBinding::makeRecords(JSContextRef context, const std::vector<HTMLNode>& nodes) {
    JSObjectRef records = JSObjectMakeArray(context, 0, nullptr, nullptr);
    // Kept alive explicitly: building a large tree allocates enough to collect.
    JSProtectedValue keep(context, records);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const HTMLNode& node = nodes[i];
        JSObjectRef attributes = JSObjectMakeArray(context, 0, nullptr, nullptr);
        unsigned index = 0;
        for (const auto& [name, value] : node.attributes) {
            JSObjectSetPropertyAtIndex(context, attributes, index++, makeString(context, name), nullptr);
            JSObjectSetPropertyAtIndex(context, attributes, index++, makeString(context, value), nullptr);
        }
        // Uses the DOM nodeType numbers: element 1, text 3, and 8 for every other kind.
        int kind = node.kind == HTMLNode::Kind::Element ? 1 : node.kind == HTMLNode::Kind::Text ? 3 : 8;
        JSValueRef fields[] = {
            JSValueMakeNumber(context, node.parent),
            JSValueMakeNumber(context, kind),
            makeString(context, node.name),
            attributes,
            makeString(context, node.text),
            JSValueMakeNumber(context, node.line),
        };
        // The record is built directly from the six fields, in the order the header lists for
        // buildDocument.
        JSObjectRef record = JSObjectMakeArray(context, std::size(fields), fields, nullptr);
        JSObjectSetPropertyAtIndex(context, records, static_cast<unsigned>(i), record, nullptr);
    }
    return records;
}

} // namespace platform
