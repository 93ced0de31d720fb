/*
 * Exposes a History object to page scripts. Its back, forward and go calls each become a step
 * count passed to the page client's pageRequestsHistoryStep, and length reads the client's
 * historyLength. Every entry point finds the page through WebPage::fromContext, so the object
 * carries no private data. The JavaScriptCore class is built once and shared by every page.
 */
#include "platform/web/HistoryBinding.h"

#include "platform/web/JSBindingSupport.h"
#include "platform/web/WebPage.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Does nothing when the context has no page or the page has no client, so a call on a detached
// page is dropped silently.
void step(JSContextRef context, int delta) {
    WebPage* page = WebPage::fromContext(context);
    if (auto client = page ? page->client() : nullptr)
        client->pageRequestsHistoryStep(delta);
}

JSValueRef back(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[], JSValueRef*) {
    step(context, -1);
    return JSValueMakeUndefined(context);
}

JSValueRef forward(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[], JSValueRef*) {
    step(context, 1);
    return JSValueMakeUndefined(context);
}

JSValueRef go(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    // An absent, NaN or infinite argument gives 0, and fractions truncate toward zero. The clamp
    // keeps the int cast in range: go(2.9) steps 2 and go(-1e9) steps -1000000.
    double delta = std::trunc(js::numberArgument(context, count, arguments, 0, 0));
    step(context, static_cast<int>(std::clamp(delta, -1e6, 1e6)));
    return JSValueMakeUndefined(context);
}

JSValueRef length(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto client = page ? page->client() : nullptr;
    // Reads 0 when there is no page or no client.
    return JSValueMakeNumber(context, client ? client->historyLength() : 0);
}

JSClassRef historyClass() {
    // Built on the first call and never released, so each page's object shares this one class.
    static JSClassRef historyClass = [] {
        static const JSStaticValue values[] = {
            {"length", length, nullptr, kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete},
            {nullptr, nullptr, nullptr, 0},
        };
        static const JSStaticFunction functions[] = {
            {"back", back, kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {"forward", forward, kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {"go", go, kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {nullptr, nullptr, 0},
        };
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "History";
        definition.staticValues = values;
        definition.staticFunctions = functions;
        return JSClassCreate(&definition);
    }();
    return historyClass;
}

} // namespace

void HistoryBinding::install(WebPage& page) {
    JSContextRef context = page.context();
    js::setProperty(context, JSContextGetGlobalObject(context), "history",
        JSObjectMake(context, historyClass(), nullptr), js::readOnly);
}

} // namespace platform
