#pragma once
// Small helpers shared by the native bindings of the browser environment:
// defining properties and functions, reading arguments, raising errors.
// Main thread.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::js {

constexpr JSPropertyAttributes readOnly = kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;

void setProperty(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value,
    JSPropertyAttributes attributes = kJSPropertyAttributeNone);
void setFunction(JSContextRef context, JSObjectRef object, const char* name, JSObjectCallAsFunctionCallback callback);
JSValueRef property(JSContextRef context, JSObjectRef object, const char* name);

// Argument index as UTF-8 text (String(value)); none when absent or undefined.
std::optional<std::string> stringArgument(
    JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index);
// Argument index as a number; fallback when absent or not a finite number.
double numberArgument(
    JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index, double fallback);

// Sets *exception to a new error of the given name ("TypeError",
// "QuotaExceededError") and returns undefined, for a callback to return.
JSValueRef raise(JSContextRef context, JSValueRef* exception, std::string_view name, std::string_view message);

} // namespace platform::js
