#pragma once
// Text rules of HTTP, which are ASCII-only: field names and schemes compare
// without regard to ASCII case (platform/core/ASCIICase.h), and optional white
// space around values is not part of them. Pure functions; any thread.

#include "platform/core/ASCIICase.h"

#include <string_view>

namespace platform {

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
