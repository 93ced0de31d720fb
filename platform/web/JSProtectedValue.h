#pragma once
// platform::JSProtectedValue — keeps a JavaScript value alive while native
// code holds it (a timer's function, a listener, an object the loader will
// use later). It also keeps its global context alive, so it may be dropped in
// any order relative to the page that made it. Main thread only.

#include <JavaScriptCore/JavaScript.h>

namespace platform {

class JSProtectedValue {
public:
    JSProtectedValue() = default;
    JSProtectedValue(JSContextRef context, JSValueRef value);
    JSProtectedValue(const JSProtectedValue& other);
    JSProtectedValue(JSProtectedValue&& other) noexcept;
    JSProtectedValue& operator=(JSProtectedValue other) noexcept;
    ~JSProtectedValue();

    JSValueRef get() const { return value_; }
    // The value as an object; null when it is not one.
    JSObjectRef object() const;
    explicit operator bool() const { return value_ != nullptr; }

private:
    void swap(JSProtectedValue& other) noexcept;

    JSGlobalContextRef context_ = nullptr;
    JSValueRef value_ = nullptr;
};

} // namespace platform
