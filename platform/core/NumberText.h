#pragma once
// How the platform reads numbers out of loosely typed text, and writes doubles
// back as the shortest text that reads back the same.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The integer at the start of text after optional white space and sign; 0 when
// there is none. Out-of-range values saturate.
std::int64_t leadingInteger(std::string_view text);
// The decimal number (with fraction and exponent) at the start of text; 0 when none.
double leadingDouble(std::string_view text);
// True when text starts, after white space, a sign and zeros, with Y, y, T, t or 1-9.
bool leadingBoolean(std::string_view text);
// Truncates toward zero, saturating at the int64 limits; NaN gives 0.
std::int64_t saturatingInt64(double number);
// "1", "0.1", "1e+20", "nan", "inf", "-inf".
std::string shortestDoubleText(double number);

} // namespace platform
