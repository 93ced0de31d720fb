/*
 * Reads numbers leniently from the front of text and prints doubles as text, for Value's
 * conversions. Each reader skips leading C-locale white space and takes an optional sign. It then
 * uses the longest prefix it understands, ignores the rest, and gives 0 or false when there are no
 * digits. leadingDouble finds the prefix's end itself and passes only that span to
 * std::from_chars. saturatingInt64 and shortestDoubleText settle NaN, infinity and limit cases
 * before converting.
 */
#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipSpaces(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

} // namespace

std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = skipSpaces(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint64_t magnitude = 0;
    // limit is 2^63, one past INT64_MAX and exactly the magnitude of INT64_MIN. So
    // "-9223372036854775808" returns INT64_MIN, while "9223372036854775808" is capped at
    // INT64_MAX.
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude >= limit) {
            magnitude = limit;
            break;
        }
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    return magnitude >= limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
}

double leadingDouble(std::string_view text) {
    std::size_t start = skipSpaces(text);
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // digits counts mantissa digits on both sides of the point, so ".5" and "5." are read, but a
    // lone "." or "-" gives 0.
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    // The exponent is used only when at least one digit follows the e and its optional sign. In
    // "1e+", i stays before the e and the value is 1.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            i = exponent;
            while (i < text.size() && isDigit(text[i]))
                ++i;
        }
    }
    // from_chars does not take a leading '+'.
    if (text[start] == '+')
        ++start;
    double value = 0;
    // Only the span found above is parsed, so trailing text such as the "px" of "12px" is left
    // out.
    auto result = std::from_chars(text.data() + start, text.data() + i, value);
    // On out-of-range, from_chars leaves value untouched, so it is set here. "1e400" gives
    // infinity, and "-1e-400" has a negative exponent and gives -0.0.
    if (result.ec == std::errc::result_out_of_range) {
        bool negative = text[start] == '-';
        // Overflow gives infinity, underflow zero: decide by the exponent's sign.
        auto exponentAt = text.substr(start, i - start).find_first_of("eE");
        bool tiny = exponentAt != std::string_view::npos && text[start + exponentAt + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative)
            value = -value;
    }
    return value;
}

// Leading zeros are skipped, so "007" is true and "000" or "-0" false. Only the first remaining
// character decides, so "yes" and "true" are true and "no" is false.
bool leadingBoolean(std::string_view text) {
    std::size_t i = skipSpaces(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t saturatingInt64(double number) {
    if (std::isnan(number))
        return 0;
    // The literal rounds to the double 2^63, so >= catches every double above INT64_MAX. -2^63 is
    // exact, so the lower test matches INT64_MIN itself.
    if (number >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    // Inside the range the cast truncates toward zero: -2.7 gives -2.
    return static_cast<std::int64_t>(number);
}

std::string shortestDoubleText(double number) {
    // NaN and infinities are spelled out before to_chars, so their text is fixed as "nan", "inf"
    // and "-inf".
    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return number < 0 ? "-inf" : "inf";
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same double, so 0.1
    // prints as 0.1.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

} // namespace platform
