/*
 * Defines the page's global object class and fills the global object with the window properties,
 * alert and the native clock. Each native callback finds its WebPage from the JavaScript context
 * and falls back to a neutral value when there is no page or no client. install runs once per
 * page: it sets the self references and functions, then evaluates the bundled date script and
 * calls the function it yields with the native object and window, so that Date reads now() through
 * the native object.
 */
#include "platform/web/WindowBinding.h"

#include "platform/foundation/RunLoop.h"
#include "platform/web/BrowserScripts.h"
#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSString.h"
#include "platform/web/LocationBinding.h"
#include "platform/web/WebPage.h"

namespace platform {

namespace {

JSValueRef getLocation(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    if (!page)
        return JSValueMakeUndefined(context);
    return page->locationObject();
}

bool setLocation(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef value, JSValueRef* exception) {
    if (WebPage* page = WebPage::fromContext(context))
        LocationBinding::navigate(*page, toUTF8(context, value), false, exception);
    // Always reports the assignment as handled, even with no page, so the engine never stores a
    // plain value over the accessor.
    return true;
}

JSValueRef getInnerWidth(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto client = page ? page->client() : nullptr;
    // Reads 0 when the page or its client is gone.
    return JSValueMakeNumber(context, client ? client->viewport().size.width : 0);
}

JSValueRef getInnerHeight(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto client = page ? page->client() : nullptr;
    return JSValueMakeNumber(context, client ? client->viewport().size.height : 0);
}

JSValueRef alert(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    if (auto client = page ? page->client() : nullptr)
        client->pageShowsAlert(js::stringArgument(context, count, arguments, 0).value_or(""));
    return JSValueMakeUndefined(context);
}

JSValueRef nativeNow(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[], JSValueRef*) {
    return JSValueMakeNumber(context, WindowBinding::now());
}

} // namespace

JSClassRef WindowBinding::globalClass() {
    // Created once, on first use, and shared by every page; the static values array must outlive
    // the class because the definition points at it.
    static JSClassRef windowClass = [] {
        static const JSStaticValue values[] = {
            {"location", getLocation, setLocation, kJSPropertyAttributeDontDelete},
            {"innerWidth", getInnerWidth, nullptr, kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete},
            {"innerHeight", getInnerHeight, nullptr, kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete},
            {nullptr, nullptr, nullptr, 0},
        };
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Window";
        definition.staticValues = values;
        return JSClassCreate(&definition);
    }();
    return windowClass;
}

double WindowBinding::now() { return millisecondsSince1970(RunLoop::main()->clock()); }

void WindowBinding::install(WebPage& page, JSObjectRef native) {
    JSContextRef context = page.context();
    JSObjectRef window = JSContextGetGlobalObject(context);
    for (const char* name : {"window", "self", "top", "parent", "frames"})
        js::setProperty(context, window, name, window, js::readOnly);
    js::setFunction(context, window, "alert", alert);
    js::setFunction(context, native, "now", nativeNow);
    // The installer is called only when the date script evaluates to an object; a failed or
    // non-object result leaves Date as the engine provides it.
    page.runScript([&] {
        if (auto installer = page.evaluate(scripts::date.source, scripts::date.sourceURL);
            installer && JSValueIsObject(context, *installer))
            page.call(JSValueToObject(context, *installer, nullptr), nullptr, {native, window});
    });
}

} // namespace platform
