/*
 * Encodes and decodes Base64 through OpenSSL's block functions, giving them a few megabytes at a
 * time so that their int lengths stay in range. Encoding sizes the output for the padded result
 * plus the NUL the library writes, then trims it. Decoding strips everything outside the alphabet,
 * pads to whole quartets and cuts the result back to the whole bytes the input carried.
 */
#include "platform/core/Base64.h"

#include <openssl/evp.h>

namespace platform {

std::string base64EncodedString(std::span<const std::uint8_t> bytes) {
    std::string text;
    if (bytes.empty())
        return text;
    // EVP_EncodeBlock writes one line and a terminating NUL.
    text.resize(4 * ((bytes.size() + 2) / 3) + 1);
    // Encode in chunks so that the int lengths of the library never overflow.
    constexpr std::size_t chunk = 3 * (1 << 20);
    std::size_t written = 0;
    // Each chunk of 3 MiB is a multiple of 3, so only the last chunk can end in "=" padding and
    // the pieces join into one text; each call's count leaves out its NUL, which the next chunk
    // overwrites.
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
        std::size_t length = std::min(chunk, bytes.size() - offset);
        written += static_cast<std::size_t>(EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(text.data() + written), bytes.data() + offset, static_cast<int>(length)));
    }
    // Drops the final NUL: 4 bytes reserve 9 characters and keep the 8 written.
    text.resize(written);
    return text;
}

Bytes dataFromBase64String(std::string_view text) {
    std::string alphabetOnly;
    alphabetOnly.reserve(text.size());
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            alphabetOnly += c;
    }
    // Each character carries 6 bits: 6 characters give 36 bits, 4 whole bytes; 5 give 3; a lone
    // character gives 0.
    std::size_t wholeBytes = alphabetOnly.size() * 3 / 4;
    // Padding with 'A' adds only zero bits, and the extra bytes they decode to are cut off by
    // wholeBytes at the end.
    while (alphabetOnly.size() % 4 != 0)
        alphabetOnly += 'A';

    Bytes bytes(alphabetOnly.size() / 4 * 3);
    // 4 MiB is a multiple of 4, so every chunk holds whole quartets and decodes to three bytes per
    // quartet.
    constexpr std::size_t chunk = 4 * (1 << 20);
    std::size_t decoded = 0;
    for (std::size_t offset = 0; offset < alphabetOnly.size(); offset += chunk) {
        std::size_t length = std::min(chunk, alphabetOnly.size() - offset);
        int result = EVP_DecodeBlock(bytes.data() + decoded,
            reinterpret_cast<const unsigned char*>(alphabetOnly.data() + offset), static_cast<int>(length));
        // A failure from the library in any chunk empties the whole result.
        if (result < 0)
            return {};
        decoded += static_cast<std::size_t>(result);
    }
    bytes.resize(wholeBytes);
    return bytes;
}

} // namespace platform
