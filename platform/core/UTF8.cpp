/*
 * Checks UTF-8 well-formedness in one forward pass. While eight ASCII bytes remain it skips a word
 * at a time; otherwise it decodes each sequence from its lead byte and checks the continuation
 * bytes. It then checks the decoded code point's range, and stops with false at the first bad
 * sequence.
 */
#include "platform/core/UTF8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

bool isValidUTF8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        // Runs of ASCII, by far the most text, a word at a time.
        if (text.size() - index >= sizeof(std::uint64_t)) {
            std::uint64_t word;
            // memcpy reads the eight bytes without any alignment requirement on text.
            std::memcpy(&word, text.data() + index, sizeof word);
            // The mask tests the high bit of all eight bytes. Any non-ASCII byte in the word sends
            // the loop to the byte-wise decoding below.
            if ((word & 0x8080808080808080u) == 0) {
                index += sizeof word;
                continue;
            }
        }
        auto lead = static_cast<unsigned char>(text[index]);
        if (lead < 0x80) {
            ++index;
            continue;
        }
        std::size_t length;
        std::uint32_t minimum;
        std::uint32_t codePoint;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, codePoint = lead & 0x07;
        } else {
            // A continuation byte (0x80–0xBF) or a byte of 0xF8 and up cannot begin a sequence.
            return false;
        }
        // A sequence cut off by the end of text is rejected.
        if (text.size() - index < length) {
            return false;
        }
        for (std::size_t offset = 1; offset < length; ++offset) {
            auto continuation = static_cast<unsigned char>(text[index + offset]);
            if ((continuation & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (continuation & 0x3F);
        }
        // minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. The other tests
        // reject surrogates such as ED A0 80 (U+D800) and values past U+10FFFF such as F4 90 80
        // 80.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        index += length;
    }
    return true;
}

} // namespace platform
