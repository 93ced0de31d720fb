#pragma once
// platform::JSString — an owned JavaScriptCore string, and the conversions
// between the engine's UTF-16 text and the UTF-8 text the rest of the
// platform uses. Every conversion takes any input: malformed UTF-8 and lone
// surrogates become U+FFFD, never a failure. Main thread (the engine's thread).

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>

namespace platform {

std::u16string utf16FromUTF8(std::string_view utf8);
std::string utf8FromUTF16(std::u16string_view utf16);
// UTF-8 text without the byte order mark a file may start with.
std::string_view withoutByteOrderMark(std::string_view utf8);

class JSString {
public:
    JSString() = default;
    explicit JSString(std::string_view utf8);
    explicit JSString(std::u16string_view utf16);
    // Takes over a string the caller owns (from a "Copy" or "Create" call).
    static JSString adopt(JSStringRef string);

    JSString(const JSString& other);
    JSString(JSString&& other) noexcept;
    JSString& operator=(JSString other) noexcept;
    ~JSString();

    JSStringRef get() const { return string_; }
    explicit operator bool() const { return string_ != nullptr; }

    std::u16string_view utf16() const;
    std::string utf8() const { return utf8FromUTF16(utf16()); }

private:
    JSStringRef string_ = nullptr;
};

// String(value) in context, as UTF-8 or UTF-16; empty when the conversion throws.
std::string toUTF8(JSContextRef context, JSValueRef value);
std::u16string toUTF16(JSContextRef context, JSValueRef value);
// A string value.
JSValueRef makeString(JSContextRef context, std::string_view utf8);
JSValueRef makeString(JSContextRef context, std::u16string_view utf16);

} // namespace platform
