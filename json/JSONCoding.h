#pragma once
// The JSON codec of the bridge and the device plugins: JSON text to property
// values and back, under the names its callers use, on the platform's codec.
// Any thread; no shared state.
//
// Reading accepts one JSON value of any kind (RFC 8259) with nothing but white
// space around it; see platform/foundation/JSONReader.h for how numbers,
// texts, repeated keys and deep nesting come out. Values are mutable in C++,
// so both reading names give the same result; the two names stay because
// callers use both.
//
// Writing gives compact text that reads back equal; see
// platform/foundation/JSONWriter.h for how each kind is written.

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
