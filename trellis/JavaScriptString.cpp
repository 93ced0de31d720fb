#include "trellis/JavaScriptString.h"

#include "platform/core/Format.h"

std::string escapedForJavaScriptString(std::string_view text) {
    std::string escaped;
    // The output is never shorter than the input, so this saves regrowth in the common unescaped
    // case.
    escaped.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        switch (character) {
        case '\\':
            escaped += "\\\\";
            continue;
        case '\'':
            escaped += "\\'";
            continue;
        case '"':
            escaped += "\\\"";
            continue;
        case '\n':
            escaped += "\\n";
            continue;
        case '\r':
            escaped += "\\r";
            continue;
        case '\t':
            escaped += "\\t";
            continue;
        case '/':
            // "</script" would end an inline script element around the literal.
            if (index > 0 && text[index - 1] == '<') {
                escaped += "\\/";
                continue;
            }
            break;
        default:
            break;
        }
        // The cast to unsigned is needed because a signed char at or above 0x80 would be negative
        // and wrongly pass the < 0x20 test.
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F) {
            escaped += platform::format("\\u%04X", static_cast<unsigned>(byte));
            continue;
        }
        // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end a line inside a literal.
        if (byte == 0xE2 && index + 2 < text.size() && static_cast<unsigned char>(text[index + 1]) == 0x80
            && (static_cast<unsigned char>(text[index + 2]) == 0xA8
                || static_cast<unsigned char>(text[index + 2]) == 0xA9)) {
            escaped += static_cast<unsigned char>(text[index + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes that the escape already stands for.
            index += 2;
            continue;
        }
        escaped += character;
    }
    return escaped;
}
