#pragma once
// Text rules of HTTP, which are ASCII-only: field names and schemes compare
// without regard to ASCII case, and optional white space around values is
// not part of them. Pure functions; any thread.

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

inline char asciiLowercase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline bool equalIgnoringASCIICase(std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right, [](char a, char b) { return asciiLowercase(a) == asciiLowercase(b); });
}

inline std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), asciiLowercase);
    return result;
}

// Without leading and trailing spaces, tabs and line breaks.
inline std::string_view trimmedHTTPWhitespace(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace platform
