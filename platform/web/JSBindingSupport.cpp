/*
 * Thin wrappers over the JavaScriptCore C API for the native bindings. Each one turns a UTF-8 name
 * into a JSString for a single call. Callback arguments are read with defaults instead of
 * exceptions, and error objects are built for a callback to report.
 */
#include "platform/web/JSBindingSupport.h"

#include "platform/web/JSString.h"

#include <cmath>

namespace platform::js {

void setProperty(
    JSContextRef context, JSObjectRef object, const char* name, JSValueRef value, JSPropertyAttributes attributes) {
    JSString key(name);
    // The exception slot is null, so any exception raised while setting the property is discarded.
    JSObjectSetProperty(context, object, key.get(), value, attributes, nullptr);
}

void setFunction(JSContextRef context, JSObjectRef object, const char* name, JSObjectCallAsFunctionCallback callback) {
    JSString key(name);
    JSObjectSetProperty(context, object, key.get(), JSObjectMakeFunctionWithCallback(context, key.get(), callback),
        kJSPropertyAttributeDontEnum, nullptr);
}

JSValueRef property(JSContextRef context, JSObjectRef object, const char* name) {
    JSString key(name);
    return JSObjectGetProperty(context, object, key.get(), nullptr);
}

std::optional<std::string> stringArgument(
    JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index) {
    if (index >= count || JSValueIsUndefined(context, arguments[index]))
        return std::nullopt;
    return toUTF8(context, arguments[index]);
}

double numberArgument(
    JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index, double fallback) {
    if (index >= count)
        return fallback;
    JSValueRef exception = nullptr;
    // The conversion can run script, such as a valueOf that throws. A throw or a non-finite result
    // gives fallback: the string "12" reads 12, while undefined converts to NaN and reads
    // fallback.
    double number = JSValueToNumber(context, arguments[index], &exception);
    return exception || !std::isfinite(number) ? fallback : number;
}

JSValueRef raise(JSContextRef context, JSValueRef* exception, std::string_view name, std::string_view message) {
    JSValueRef argument = makeString(context, message);
    JSObjectRef error = JSObjectMakeError(context, 1, &argument, nullptr);
    // A plain Error keeps its own name. Any other name overwrites the name property, so the
    // error's toString reads, for example, "TypeError: message".
    if (error && name != "Error")
        setProperty(context, error, "name", makeString(context, name));
    // With no exception slot, the error is built and then dropped; undefined is returned either
    // way.
    if (exception)
        *exception = error;
    return JSValueMakeUndefined(context);
}

} // namespace platform::js
