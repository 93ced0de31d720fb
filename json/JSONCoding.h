#pragma once
// The JSON codec of the bridge and the device plugins: JSON text to property
// values and back. Any thread; no shared state.
//
// Reading accepts one JSON value of any kind (RFC 8259) with nothing but white
// space around it; see json/JSONReader.h for how numbers, texts, repeated keys
// and deep nesting come out. Values are mutable in C++, so both reading names
// give the same result; the two names stay because callers use both.
//
// Writing gives compact text (no white space) that reads back equal:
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

#include <optional>
#include <string>
#include <string_view>

namespace json {

// The value of the JSON text, or none when the text is not JSON.
std::optional<platform::Value> objectFromJSONString(std::string_view text);
std::optional<platform::Value> mutableObjectFromJSONString(std::string_view text);

// The value as compact JSON text.
std::string JSONString(const platform::Value& value);

} // namespace json
