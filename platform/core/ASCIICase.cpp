/*
 * Each function copies the text and maps every byte through the single-character rules of the
 * header, so a result always has the same length as its input; the comparisons lowercase both
 * sides byte by byte.
 */
#include "platform/core/ASCIICase.h"

#include <algorithm>

namespace platform {

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), asciiLowercase);
    return result;
}

std::string asciiUppercased(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), asciiUppercase);
    return result;
}

bool equalIgnoringASCIICase(std::string_view left, std::string_view right) {
    // Texts of different lengths compare unequal; "Host" and "hOST" compare equal because both
    // lower to "host".
    return std::ranges::equal(left, right, [](char a, char b) { return asciiLowercase(a) == asciiLowercase(b); });
}

bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix) {
    // A text shorter than the prefix fails at the size check; an empty prefix matches any text.
    return text.size() >= prefix.size() && equalIgnoringASCIICase(text.substr(0, prefix.size()), prefix);
}

} // namespace platform
