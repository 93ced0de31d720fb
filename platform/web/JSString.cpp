/*
 * Converts between UTF-8 and UTF-16 by hand, decoding each UTF-8 sequence to a code point and
 * re-encoding it. JSString is a reference-counting owner of a JSStringRef: the constructors create
 * a new string, adopt takes one the caller already owns, copies retain and the destructor
 * releases. toUTF8 and toUTF16 turn any JavaScript value into text through the engine's string
 * conversion, and makeString goes the other way.
 */
#include "platform/web/JSString.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Writes codePoint as UTF-16 at out; returns the position after it.
char16_t* writeUTF16(char16_t* out, char32_t codePoint) {
    // Code points above U+FFFF become a surrogate pair. For U+1F600, subtracting 0x10000 leaves
    // 0xF600, which gives 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 + 0x200).
    if (codePoint < 0x10000) {
        *out++ = static_cast<char16_t>(codePoint);
        return out;
    }
    codePoint -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    return out;
}

// Writes codePoint as UTF-8 at out; returns the position after it.
char* writeUTF8(char* out, char32_t codePoint) {
    // Picks one to four bytes by magnitude; for example, U+00E9 becomes 0xC3 0xA9 (0xC0 | 0x3,
    // then 0x80 | 0x29).
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// The length of the sequence starting with lead byte and the bits it carries; 0 for a byte that cannot lead.
std::pair<int, char32_t> sequenceStart(unsigned char lead) {
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms, and leads
    // above 0xF4 would go past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, lead & 0x1F};
    if (lead >= 0xE0 && lead <= 0xEF)
        return {3, lead & 0x0F};
    if (lead >= 0xF0 && lead <= 0xF4)
        return {4, lead & 0x07};
    return {0, 0};
}

// The range of the second byte, which excludes overlong forms, surrogates and values above U+10FFFF.
std::pair<unsigned char, unsigned char> secondByteRange(unsigned char lead) {
    // For example, E0 80 80 would be an overlong U+0000, so E0 needs A0..BF; ED A0 80 would decode
    // to U+D800, so ED stops at 9F.
    switch (lead) {
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return {0x80, 0xBF};
    }
}

} // namespace

std::u16string utf16FromUTF8(std::string_view utf8) {
    // Never more UTF-16 units than UTF-8 bytes.
    std::u16string result(utf8.size(), u'\0');
    char16_t* out = result.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        if (bytes[i] < 0x80) {
            *out++ = bytes[i++];
            continue;
        }
        auto [length, codePoint] = sequenceStart(bytes[i]);
        int taken = 1;
        bool valid = length > 0;
        // Each continuation byte must fall in its range, and the second byte's range depends on
        // the lead. A byte out of range, or the end of input, stops the loop with taken one past
        // the failing position.
        for (; valid && taken < length; ++taken) {
            auto [low, high] = taken == 1 ? secondByteRange(bytes[i]) : std::pair<unsigned char, unsigned char> {0x80, 0xBF};
            if (i + taken >= size || bytes[i + taken] < low || bytes[i + taken] > high)
                valid = false;
            else
                codePoint = (codePoint << 6) | (bytes[i + taken] & 0x3F);
        }
        if (!valid) {
            // The longest valid prefix of a broken sequence becomes one U+FFFD.
            *out++ = static_cast<char16_t>(replacementCharacter);
            // Trace for E2 82 41: 82 is accepted, the check fails at 41 with taken 3, and i
            // advances by 2, so 41 is read next as its own character. A bad lead leaves taken at
            // 1, which skips one byte.
            i += std::max(taken - 1, 1);
            continue;
        }
        out = writeUTF16(out, codePoint);
        i += length;
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

std::string utf8FromUTF16(std::u16string_view utf16) {
    // At most three bytes per unit (a surrogate pair, two units, takes four).
    std::string result(utf16.size() * 3, '\0');
    char* out = result.data();
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
            continue;
        }
        // Only a high surrogate directly followed by a low one combines. For example, D83D DE00
        // gives U+1F600, written as F0 9F 98 80, and both units are consumed.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00
            && utf16[i + 1] <= 0xDFFF) {
            out = writeUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        // Any other surrogate, alone or in the wrong order, is written as U+FFFD (three bytes).
        out = writeUTF8(out, unit >= 0xD800 && unit <= 0xDFFF ? replacementCharacter : unit);
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

std::string_view withoutByteOrderMark(std::string_view utf8) {
    if (utf8.starts_with("\xEF\xBB\xBF"))
        utf8.remove_prefix(3);
    return utf8;
}

JSString::JSString(std::string_view utf8) : JSString(std::u16string_view(utf16FromUTF8(utf8))) {}

JSString::JSString(std::u16string_view utf16) :
    string_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(utf16.data()), utf16.size())) {}

// No retain happens here, so the destructor's release balances the caller's Create or Copy.
JSString JSString::adopt(JSStringRef string) {
    JSString adopted;
    adopted.string_ = string;
    return adopted;
}

JSString::JSString(const JSString& other) : string_(other.string_ ? JSStringRetain(other.string_) : nullptr) {}

JSString::JSString(JSString&& other) noexcept : string_(std::exchange(other.string_, nullptr)) {}

// Copy-and-swap: other ends up holding the old string and releases it when it goes out of scope.
JSString& JSString::operator=(JSString other) noexcept {
    std::swap(string_, other.string_);
    return *this;
}

JSString::~JSString() {
    if (string_)
        JSStringRelease(string_);
}

std::u16string_view JSString::utf16() const {
    if (!string_)
        return {};
    // The view points into the engine's buffer and stays valid only while this JSString holds the
    // string.
    return {reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string_)), JSStringGetLength(string_)};
}

std::string toUTF8(JSContextRef context, JSValueRef value) {
    JSValueRef exception = nullptr;
    // Adopted even when the conversion threw, so any string returned is released; an exception
    // makes the result empty.
    JSString string = JSString::adopt(JSValueToStringCopy(context, value, &exception));
    return exception ? std::string() : string.utf8();
}

std::u16string toUTF16(JSContextRef context, JSValueRef value) {
    JSValueRef exception = nullptr;
    JSString string = JSString::adopt(JSValueToStringCopy(context, value, &exception));
    return exception ? std::u16string() : std::u16string(string.utf16());
}

JSValueRef makeString(JSContextRef context, std::string_view utf8) {
    return JSValueMakeString(context, JSString(utf8).get());
}

JSValueRef makeString(JSContextRef context, std::u16string_view utf16) {
    return JSValueMakeString(context, JSString(utf16).get());
}

} // namespace platform
