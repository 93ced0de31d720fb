/*
 * Pairs a JSValueProtect on the value with a retain of its global context, and the destructor
 * undoes both. Copies protect again and moves transfer both references, so each live instance
 * holds its own protection.
 */
#include "platform/web/JSProtectedValue.h"

#include <utility>

namespace platform {

JSProtectedValue::JSProtectedValue(JSContextRef context, JSValueRef value) {
    // A null context or value leaves an empty instance, which the destructor skips.
    if (!context || !value)
        return;
    context_ = JSGlobalContextRetain(JSContextGetGlobalContext(context));
    value_ = value;
    JSValueProtect(context_, value_);
}

JSProtectedValue::JSProtectedValue(const JSProtectedValue& other) : JSProtectedValue(other.context_, other.value_) {}

JSProtectedValue::JSProtectedValue(JSProtectedValue&& other) noexcept :
    context_(std::exchange(other.context_, nullptr)), value_(std::exchange(other.value_, nullptr)) {}

JSProtectedValue& JSProtectedValue::operator=(JSProtectedValue other) noexcept {
    swap(other);
    return *this;
}

JSProtectedValue::~JSProtectedValue() {
    if (!context_)
        return;
    // Unprotects first, while the retained context is still alive, then releases the context.
    JSValueUnprotect(context_, value_);
    JSGlobalContextRelease(context_);
}

JSObjectRef JSProtectedValue::object() const {
    if (!value_ || !JSValueIsObject(context_, value_))
        return nullptr;
    return JSValueToObject(context_, value_, nullptr);
}

void JSProtectedValue::swap(JSProtectedValue& other) noexcept {
    std::swap(context_, other.context_);
    std::swap(value_, other.value_);
}

} // namespace platform
