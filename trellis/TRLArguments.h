#pragma once
// TRLArguments — what actions use to read their options dictionary and
// argument array without tripping over a missing or mistyped value. Any
// thread; nothing is kept.

#include "platform/core/Value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace TRLArguments {

// True when key has a text value equal to expected, ignoring ASCII case.
bool existsValue_forKey(const platform::Dictionary& dictionary, std::string_view expected, std::string_view key);

// False when key is absent, else whether its value is of that kind.
bool valueForKeyIsArray(const platform::Dictionary& dictionary, std::string_view key);
bool valueForKeyIsNull(const platform::Dictionary& dictionary, std::string_view key);
bool valueForKeyIsString(const platform::Dictionary& dictionary, std::string_view key);
bool valueForKeyIsNumber(const platform::Dictionary& dictionary, std::string_view key);

// When key has a value, sets each given flag to whether the value is of that
// kind; when it has none, sets nothing. Answers true either way.
bool typeValueForKey_isArray_isNull_isNumber_isString(const platform::Dictionary& dictionary, std::string_view key,
    bool* isArray, bool* isNull, bool* isNumber, bool* isString);

struct Range {
    std::uint64_t location = 0;
    std::uint64_t length = 0;
};
// The value's integer, or defaultValue when key is absent; then raised to
// range.location and lowered to range.length, compared as unsigned numbers
// (so a negative value ends up at range.length).
std::int64_t integerValueForKey_defaultValue_withRange(
    const platform::Dictionary& dictionary, std::string_view key, std::int64_t defaultValue, Range range);

// The same values under lower-cased keys.
platform::Dictionary dictionaryWithLowercaseKeys(const platform::Dictionary& dictionary);

// The element at index, or defaultValue when it is null or index is out of
// range; an index out of range is also logged as an exception line.
platform::Value objectAtIndex_withDefault(
    const platform::Array& array, std::size_t index, const platform::Value& defaultValue);

} // namespace TRLArguments
