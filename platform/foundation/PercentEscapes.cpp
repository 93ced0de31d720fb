#include "platform/foundation/PercentEscapes.h"

#include "platform/core/UTF8.h"

#include <cstdint>
#include <uriparser/Uri.h>
#include <vector>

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

std::string stringByAddingPercentEscapesForQueryValue(std::string_view text) {
    // uriparser stops at a NUL byte, so the text goes to it in pieces between NULs.
    std::string result;
    std::vector<char> escaped;
    while (true) {
        auto nul = text.find('\0');
        auto piece = text.substr(0, nul);
        if (!piece.empty()) {
            // Each byte becomes at most three, plus the terminating NUL uriparser writes.
            escaped.resize(piece.size() * 3 + 1);
            const char* end
                = uriEscapeExA(piece.data(), piece.data() + piece.size(), escaped.data(), URI_FALSE, URI_FALSE);
            result.append(escaped.data(), static_cast<std::size_t>(end - escaped.data()));
        }
        if (nul == std::string_view::npos)
            return result;
        result += "%00";
        text.remove_prefix(nul + 1);
    }
}

} // namespace platform
