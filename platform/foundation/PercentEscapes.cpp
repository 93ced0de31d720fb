#include "platform/foundation/PercentEscapes.h"

#include "platform/core/UTF8.h"

#include <cstdint>

// uriparser escapes a different set (everything but the unreserved characters)
// and its unescaping leaves malformed escapes in place and stops at a NUL byte,
// so both directions of the legacy rules are written here.

namespace platform {

namespace {

bool isKeptByLegacyEscaping(unsigned char byte) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
        return true;
    }
    return std::string_view("!$&'()*+,-./:;=?@_~").find(static_cast<char>(byte)) != std::string_view::npos;
}

int hexValue(char character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string stringByAddingPercentEscapesUsingEncoding(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (char character : text) {
        auto byte = static_cast<unsigned char>(character);
        if (isKeptByLegacyEscaping(byte)) {
            escaped += character;
        } else {
            escaped += '%';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0x0F];
        }
    }
    return escaped;
}

std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(std::string_view text) {
    std::string replaced;
    replaced.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            replaced += text[index];
            continue;
        }
        if (text.size() - index < 3) {
            return std::nullopt;
        }
        int high = hexValue(text[index + 1]);
        int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        replaced += static_cast<char>((high << 4) | low);
        index += 2;
    }
    if (!isValidUTF8(replaced)) {
        return std::nullopt;
    }
    return replaced;
}

} // namespace platform
