#pragma once
// platform::writeJSON — a property value as compact JSON text (no white
// space) that platform::readJSON reads back equal. Any thread; no shared state.
//  - dictionaries in their entry order, null, booleans as true/false (never
//    1/0), 64-bit integers as integers;
//  - doubles in the shortest form that reads back the same, always with a
//    fraction or exponent so they read back as doubles (1.0 → "1.0",
//    1e20 → "1e+20"); NaN and infinities, which JSON cannot hold, as null;
//  - texts with '"', '\\' and every control character escaped (\n, \t, ...
//    or \u00XX); '/' and non-ASCII characters are written as they are (UTF-8).
//    Bytes that are not UTF-8 are each written as U+FFFD, so the output is
//    always valid JSON;
//  - bytes as their Base64 text; dates as milliseconds since 1970 (a double).

#include "platform/core/Value.h"

#include <string>

namespace platform {

std::string writeJSON(const Value& value);

} // namespace platform
