/*
 * Installs a console object on the page's global object. Each of its five methods turns its
 * arguments into text and logs one line. The level name is a template argument, so one function
 * body serves all five methods.
 */
#include "platform/web/ConsoleBinding.h"

#include "platform/core/Log.h"
#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSString.h"
#include "platform/web/WebPage.h"

namespace platform {

namespace {

// A non-function object is serialised as compact JSON first. If serialisation throws or yields
// nothing, the value falls back to the engine's string conversion, which functions and primitives
// always use.
std::string describe(JSContextRef context, JSValueRef value) {
    if (JSValueIsObject(context, value) && !JSObjectIsFunction(context, JSValueToObject(context, value, nullptr))) {
        JSValueRef exception = nullptr;
        JSString json = JSString::adopt(JSValueCreateJSONString(context, value, 0, &exception));
        if (!exception && json)
            return json.utf8();
    }
    return toUTF8(context, value);
}

// Example: console.warn("x", 1) logs "console.warn: x 1" and returns undefined.
template <const char* level>
JSValueRef write(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    std::string line = std::string("console.") + level + ":";
    for (std::size_t i = 0; i < count; ++i)
        line += " " + describe(context, arguments[i]);
    log(line);
    return JSValueMakeUndefined(context);
}

// These named arrays have linkage, which is what lets them serve as template arguments to write.
constexpr char logLevel[] = "log";
constexpr char infoLevel[] = "info";
constexpr char warnLevel[] = "warn";
constexpr char errorLevel[] = "error";
constexpr char debugLevel[] = "debug";

} // namespace

void ConsoleBinding::install(WebPage& page) {
    JSContextRef context = page.context();
    JSObjectRef console = JSObjectMake(context, nullptr, nullptr);
    js::setFunction(context, console, "log", write<logLevel>);
    js::setFunction(context, console, "info", write<infoLevel>);
    js::setFunction(context, console, "warn", write<warnLevel>);
    js::setFunction(context, console, "error", write<errorLevel>);
    js::setFunction(context, console, "debug", write<debugLevel>);
    // DontEnum hides console when the global object's properties are enumerated.
    js::setProperty(context, JSContextGetGlobalObject(context), "console", console, kJSPropertyAttributeDontEnum);
}

} // namespace platform
